/*
 * Converts UTF-8 to UTF-16 and back in single forward passes that have no error path. Decoding
 * takes the length of a sequence from its lead byte alone; encoding joins pairs and leaves the
 * byte forms to AppendUtf8CodePoint.
 */
#include "foundation/unicode_lenient.h"

#include <cstdint>

#include "foundation/xml_tree.h"

namespace zorva {

std::u16string Utf8ToU16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t follow = 0;
        uint32_t cp = lead;
        if (lead >= 0xC0 && lead <= 0xDF) {
            follow = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            follow = 3;
            cp = lead & 0x07;
        }
        // ASCII, stray continuation bytes and 0xF8 up have no follow bytes. A sequence cut off by
        // the end gives up just its lead, and the bytes behind it are then taken one by one.
        if (follow == 0 || text.size() - i - 1 < follow) {
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        for (size_t k = 1; k <= follow; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += follow + 1;
        if (cp > 0xFFFF) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            // 0x10000 has no low ten bits, so no subtraction is needed here: U+1F600 gives 0xD83D
            // 0xDE00.
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf8FromU16Units(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t v = units[i];
        // The ++i in the sum consumes the low half.
        if (v >= 0xD800 && v <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            v = 0x10000 + ((v - 0xD800) << 10) + (units[++i] - 0xDC00);
        AppendUtf8CodePoint(out, static_cast<int>(v));
    }
    return out;
}

}  // namespace zorva
