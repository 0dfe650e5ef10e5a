/*
 * Decodes text strings to UTF-16 units or narrows them to bytes, with a leading FE FF choosing the
 * path in both.
 */
#include "import/pdf_text_string.h"

namespace zorva {

namespace {

bool HasByteOrderMark(std::string_view bytes) {
    // Where plain char is signed, 0xFE would read as -2 and never match without the cast.
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
           static_cast<unsigned char>(bytes[1]) == 0xFF;
}

}  // namespace

std::u16string DecodePdfTextString(std::string_view bytes) {
    std::u16string text;
    if (!HasByteOrderMark(bytes)) {
        text.reserve(bytes.size());
        for (unsigned char c : bytes) text.push_back(static_cast<char16_t>(c));
        return text;
    }
    // Counts an odd tail: FE FF 00 41 42 gives (5 - 1) / 2 = 2 units, 0x0041 and 0x4200.
    text.reserve((bytes.size() - 1) / 2);
    for (size_t i = 2; i < bytes.size(); i += 2) {
        const unsigned high = static_cast<unsigned char>(bytes[i]);
        const unsigned low = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        text.push_back(static_cast<char16_t>(high << 8 | low));
    }
    return text;
}

std::string NarrowPdfTextString(std::string_view bytes) {
    if (!HasByteOrderMark(bytes)) return std::string(bytes);
    const std::u16string units = DecodePdfTextString(bytes);
    std::string narrow;
    narrow.reserve(units.size());
    for (char16_t unit : units) {
        // One wide unit discards the partial result; the input returns with its mark.
        if (unit > 0xFF) return std::string(bytes);
        narrow.push_back(static_cast<char>(unit));
    }
    return narrow;
}

}  // namespace zorva
