// Numbers and text of generated appearance streams.

#include "foundation/appearance_text.h"

#include <cmath>
#include <string>
#include <string_view>

#include "foundation/number_text.h"

namespace zorva {

std::string ContentNum(double x) {
    if (!std::isfinite(x)) return "0";
    std::string text = FloatToStrInv(x);
    if (text.find('E') != std::string::npos) {
        // Far below a point or far beyond a page: plain decimals, trimmed.
        text = FloatToFixedInv(x, std::fabs(x) < 1 ? 12 : 0);
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
            if (text.back() == '.') text.pop_back();
        }
    }
    // A negative zero is just zero.
    if (text == "-0") return "0";
    return text;
}

std::string PdfTextToWinAnsi(std::string_view text) {
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) != 0xFE ||
        static_cast<unsigned char>(text[1]) != 0xFF)
        return std::string(text);
    std::string out;
    out.reserve((text.size() - 2) / 2);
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
