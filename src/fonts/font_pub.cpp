#include "fonts/font_pub.h"

#include <algorithm>
#include <cstring>

namespace zorva {

bool IsFntPub(const FntPub* record) { return record && record->magic == kFntPubMagic; }

FntPub EmptyFntPub() {
    FntPub record;
    std::memset(&record, 0, sizeof record);
    record.magic = kFntPubMagic;
    return record;
}

void SetFntPubText(char (&field)[128], std::string_view text) {
    const size_t n = std::min<size_t>(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, sizeof field - n);
}

uint32_t FntPubStyleOf(std::string_view fontName) {
    uint32_t style = 0;
    if (fontName.find("Bold") != std::string_view::npos) style |= 1;
    if (fontName.find("Italic") != std::string_view::npos ||
        fontName.find("Oblique") != std::string_view::npos)
        style |= 2;
    return style;
}

uint32_t FntPubCidUnicode(const FntPub& record, uint16_t code) {
    // UCS2 codes are their own values; other codes need the record's
    // predefined CMap and CID-to-Unicode map, which no record carries yet.
    return record.ucs2 ? code : 0;
}

}  // namespace zorva
