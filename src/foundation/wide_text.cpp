/*
 * Turns text handed over by the host into owned strings and cuts UTF-16 down to single bytes.
 */
#include "foundation/wide_text.h"

namespace zorva {

std::u16string U16FromHost(const uint16_t* text) {
    std::u16string out;
    if (!text) return out;
    for (const uint16_t* p = text; *p; ++p) out.push_back(static_cast<char16_t>(*p));
    return out;
}

std::string BytesFromHost(const char* text) { return text ? std::string(text) : std::string(); }

std::string WideToNarrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // The mask drops the high byte, so U+0141 becomes 0x41.
    for (char16_t unit : text) out.push_back(static_cast<char>(unit & 0xFF));
    return out;
}

}  // namespace zorva
