/*
 * Prepares text for PDF strings: one function narrows big-endian UTF-16 to single bytes, the other
 * escapes bytes for a literal, which has to come second because it would break two-byte units.
 */
#include <string>
#include <string_view>

#include "serializer/appearance_gen.h"

namespace zorva {

std::string PdfTextToWinAnsi(std::string_view text) {
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) != 0xFE ||
        static_cast<unsigned char>(text[1]) != 0xFF)
        return std::string(text);
    std::string out;
    out.reserve((text.size() - 2) / 2);
    // Starts after the byte-order mark and drops an odd last byte: FE FF 00 41 20 AC gives A?, and
    // a surrogate pair gives two question marks.
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        const unsigned hi = static_cast<unsigned char>(text[i]);
        const unsigned lo = static_cast<unsigned char>(text[i + 1]);
        // The appearance fonts are WinAnsi: only Latin-1 survives.
        out.push_back(hi == 0 ? static_cast<char>(lo) : '?');
    }
    return out;
}

std::string EscapePdfLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
            case '(':
            case ')':
                out.push_back('\\');
                out.push_back(c);
                break;
            case '\n':
                out += "\\n";
                break;
            // A raw carriage return inside a literal would be read back as a line feed.
            case '\r':
                out += "\\r";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace zorva
