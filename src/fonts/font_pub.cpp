/*
 * Fills and queries the font record that hosts receive. EmptyFntPub stamps the magic that IsFntPub
 * tests. The CID queries follow the record's raw pointers, so the objects behind them must live as
 * long as the record is queried.
 */
#include "fonts/font_pub.h"

#include <algorithm>
#include <cstring>

#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"

namespace zorva {

bool IsFntPub(const FntPub* record) { return record && record->magic == kFntPubMagic; }

FntPub EmptyFntPub() {
    FntPub record;
    std::memset(&record, 0, sizeof record);
    record.magic = kFntPubMagic;
    return record;
}

void SetFntPubText(char (&field)[128], std::string_view text) {
    // One byte is held back, so the zero fill below writes at least the terminator and also clears
    // older, longer text.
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
    // UCS2 codes are their own values; other codes go through the record's
    // predefined CMap and CID-to-Unicode map when it carries both.
    if (record.ucs2) return code;
    if (!record.cmap || !record.cid2uni) return 0;
    const auto* data = static_cast<const FntPubCidData*>(record.cmap);
    if (!data->cmap) return 0;
    const int32_t cid = CMapCodeToCID(*data->cmap, code);
    // The range is checked before the cast, which would otherwise wrap 65,536 to CID 0.
    if (cid < 0 || cid > 0xFFFF) return 0;
    const int32_t u = CID2Uni(*static_cast<const TCID2Uni*>(record.cid2uni), static_cast<uint16_t>(cid));
    return u > 0 ? static_cast<uint32_t>(u) : 0;
}

uint32_t FntPubCidWidth(const FntPub& record, uint16_t code) {
    const auto* data = static_cast<const FntPubCidData*>(record.cmap);
    // The size test also covers an empty width list, where each code gets the default.
    if (!record.isCID || !data || data->widths.size() <= code) return 1000;
    return data->widths[code];
}

}  // namespace zorva
