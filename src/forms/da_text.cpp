/*
 * Reads the font size and colour out of a /DA text and turns an /MK colour array into a
 * content-stream operator. The colour path has two steps: B15Split cuts the text into tokens and
 * B15DAColorOps picks the operators out of them. DAFontSize0 works on the raw text instead and
 * needs no tokens. MKColorOps follows references through FormFields; the others keep no state and
 * touch no document.
 */
#include "forms/da_text.h"

#include <cmath>

#include "foundation/number_text.h"
#include "forms/form_fields.h"

namespace zorva {

void B15Split(std::string_view text, std::vector<std::string>& tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
        const size_t start = i;
        while (i < text.size() && static_cast<unsigned char>(text[i]) > 32) ++i;
        if (i > start) tokens.emplace_back(text.substr(start, i - start));
    }
}

std::string B15DAColorOps(const std::vector<std::string>& tokens) {
    // An index equal to the token count stands for "no Tf found", which skips the copy below and
    // leaves the default. For "/Helv 12 Tf 1 0 0 rg" tf is 2 and the result is "1 0 0 rg".
    size_t tf = tokens.size();
    for (size_t i = tokens.size(); i-- > 0;) {
        if (tokens[i] == "Tf") {
            tf = i;
            break;
        }
    }
    std::string out;
    if (tf < tokens.size()) {
        for (size_t i = tf + 1; i < tokens.size(); ++i) {
            if (!out.empty()) out += ' ';
            out += tokens[i];
        }
    }
    return out.empty() ? std::string("0 g") : out;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The longest prefix of s (after leading white space) that is a decimal
// number, read without the locale; false when there is none.
bool ReadDecimalPrefix(std::string_view s, double& value) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const size_t digitsFrom = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    size_t intDigits = j - digitsFrom;
    size_t fracDigits = 0;
    if (j < s.size() && s[j] == '.') {
        size_t k = j + 1;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
        fracDigits = k - j - 1;
        // The point counts only with a digit on either side, so "12." and ".5" are numbers and a
        // lone "." is none.
        if (intDigits + fracDigits > 0) j = k;
    }
    if (intDigits + fracDigits == 0) return false;
    size_t end = j;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        const size_t expFrom = k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
        // An exponent is taken only when digits follow it; "12e" still reads as 12.
        if (k > expFrom) end = k;
    }
    // A number too large for a double reads as none.
    return TryStrToFloatInv(s.substr(i, end - i), value) && std::isfinite(value);
}

}  // namespace

double DAFontSize0(std::string_view da) {
    const size_t d = da.find(" Tf");
    // Leaving at d == 0 also keeps d - 1 below from wrapping round.
    if (d == std::string_view::npos || d == 0) return 0;
    const size_t blank = da.find_last_of(' ', d - 1);
    // The number is the word just before " Tf": in "/Helv 12 Tf 0 g" d is 8, the blank before it
    // is at 5, and bytes 6 and 7 give 12.
    const size_t s = blank == std::string_view::npos ? 0 : blank + 1;
    if (d <= s) return 0;
    double value = 0;
    return ReadDecimalPrefix(da.substr(s, d - s), value) ? value : 0;
}

std::string MKColorOps(const FormFields& fields, const IPtr<IPdfObj>& obj, bool fill) {
    // Held for the whole call, because arr is only a bare pointer into it.
    const IPtr<IPdfObj> resolved = fields.ImpDerefLocal(obj);
    const auto* arr = dynamic_cast<const IPdfArray*>(resolved.get());
    if (!arr || arr->Count() <= 0) return {};
    const char* op = nullptr;
    // The number of components alone picks the colour space: one is gray, three RGB, four CMYK.
    switch (arr->Count()) {
        case 1: op = fill ? "g" : "G"; break;
        case 3: op = fill ? "rg" : "RG"; break;
        case 4: op = fill ? "k" : "K"; break;
        default: return {};
    }
    std::string out;
    for (int32_t i = 0; i < arr->Count(); ++i) {
        out += FloatToStrInv(PdfGetReal(fields.ImpDerefLocal(arr->Items(i)), 0));
        out += ' ';
    }
    return out + op;
}

}  // namespace zorva
