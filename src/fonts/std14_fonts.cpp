/*
 * Sorts font names into width classes, measures text by class and maps family names to standard
 * base names and substitute files. A caller gets a class from Std14FontOf and passes it to the
 * width functions, which look it up in constant tables. Codes outside a table fall back to the
 * width of an unaccented letter, then to the class's default. No state changes between calls, so
 * they may run in any order.
 */
#include "fonts/std14_fonts.h"

#include <array>

#include "fonts/std14_width_tables.h"
#include "foundation/strings.h"

namespace zorva {
namespace {

constexpr std::array<std::string_view, 14> kBaseFonts = {
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

// Width given to codes a class's table does not cover.
constexpr std::array<int32_t, 10> kMean = {500, 600, 500, 556, 500, 500, 500, 500, 554, 788};

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Tries each start position and compares with ASCII case folded. An empty part counts as not
// found.
bool ContainsNoCase(std::string_view text, std::string_view part) {
    if (part.empty() || part.size() > text.size()) return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < part.size() && FoldAscii(text[i + k]) == FoldAscii(part[k])) ++k;
        if (k == part.size()) return true;
    }
    return false;
}

// Classes 1, 8 and 9 give null like unknown ones; Std14CharWidth deals with those three before it
// asks for a table.
const uint16_t* TextTable(Std14Font font) {
    switch (font) {
        case 2:
            return kHelv;
        case 3:
            return kHelvBold;
        case 4:
            return kTimes;
        case 5:
            return kTimesBold;
        case 6:
            return kTimesItalic;
        case 7:
            return kTimesBoldItalic;
        default:
            return nullptr;
    }
}

// The unaccented letter whose width a Latin-1 letter takes, or 0 for none.
uint8_t BaseLetter(uint8_t code) {
    // Code 233 (e acute) takes the width of 'e'. Codes not listed, such as 198 or 223, end at 0
    // and get the class's default width.
    if (code == 160) return ' ';
    if (code >= 192 && code <= 197) return 'A';
    if (code == 199) return 'C';
    if (code >= 200 && code <= 203) return 'E';
    if (code >= 204 && code <= 207) return 'I';
    if (code == 209) return 'N';
    if ((code >= 210 && code <= 214) || code == 216) return 'O';
    if (code >= 217 && code <= 220) return 'U';
    if (code == 221) return 'Y';
    if (code >= 224 && code <= 229) return 'a';
    if (code == 231) return 'c';
    if (code >= 232 && code <= 235) return 'e';
    if (code >= 236 && code <= 239) return 'i';
    if (code == 241) return 'n';
    if ((code >= 242 && code <= 246) || code == 248) return 'o';
    if (code >= 249 && code <= 252) return 'u';
    if (code == 253 || code == 255) return 'y';
    return 0;
}

// The table starts at code 32, so code 33 reads entry 1. An entry of 0 is an empty code and gives
// the mean instead of no width.
int32_t SymbolicWidth(const uint16_t* table, int32_t mean, uint8_t code) {
    if (code < 32 || code > 254) return mean;
    const int32_t w = table[code - 32];
    return w == 0 ? mean : w;
}

}  // namespace

bool IsStandardPdfFont(std::string_view name) {
    for (std::string_view base : kBaseFonts)
        if (base == name) return true;
    return false;
}

Std14Font Std14FontOf(std::string_view name) {
    // The first match wins. Symbol, ZapfDingbats and Courier come before the style tests because
    // their class does not depend on bold or italic.
    if (ContainsNoCase(name, "ZapfDingbats")) return 9;
    if (ContainsNoCase(name, "Symbol")) return 8;
    if (ContainsNoCase(name, "Courier")) return 1;
    // Substrings anywhere in the name count, so "Times New Roman,BoldItalic" gives class 7 without
    // any parsing of the separator.
    const bool bold = ContainsNoCase(name, "Bold");
    const bool italic = ContainsNoCase(name, "Italic") || ContainsNoCase(name, "Oblique");
    if (ContainsNoCase(name, "Times")) return bold ? (italic ? 7 : 5) : (italic ? 6 : 4);
    // Italic is ignored here because the oblique forms share the upright widths: "Arial-Italic" is
    // class 2.
    if (ContainsNoCase(name, "Helvetica") || ContainsNoCase(name, "Arial")) return bold ? 3 : 2;
    return 0;
}

// Class 0 and values outside 0..9 have no table and give 500 for every code. The Courier test
// comes first, so even control codes are 600 wide there.
int32_t Std14CharWidth(Std14Font font, uint8_t code) {
    if (font == 1) return 600;
    if (font == 8) return SymbolicWidth(kSymbol, kMean[8], code);
    if (font == 9) return SymbolicWidth(kZapf, kMean[9], code);
    const uint16_t* table = TextTable(font);
    if (!table) return kMean[0];
    if (code >= 32 && code <= 126) return table[code - 32];
    // Reached for codes below 32 and above 126. In class 3, code 149 has no base letter and gives
    // 556. The subtraction stays in range because each base is a space or an ASCII letter.
    const uint8_t base = BaseLetter(code);
    return base ? table[base - 32] : kMean[font];
}

uint32_t Std14TextWidth1000(Std14Font font, std::string_view text) {
    uint32_t sum = 0;
    // Printable ASCII of the text fonts comes straight from the table, found
    // once per text; everything else as for a single character.
    const uint16_t* table = (font == 1 || font == 8 || font == 9) ? nullptr : TextTable(font);
    for (char c : text) {
        // The cast keeps bytes above 127 from turning negative where char is signed. Classes
        // without a text table go through Std14CharWidth for every byte.
        const auto code = static_cast<uint8_t>(c);
        sum += static_cast<uint32_t>(table && code >= 32 && code <= 126 ? table[code - 32]
                                                                       : Std14CharWidth(font, code));
    }
    return sum;
}

uint32_t Std14TextWidth1000W(Std14Font font, std::u16string_view text) {
    // The range is checked because the class indexes kMean directly; other values use the 500 of
    // class 0.
    const int32_t mean = (font >= 0 && font <= 9) ? kMean[font] : kMean[0];
    uint32_t sum = 0;
    for (char16_t u : text) {
        // Only units that survive the cut to 8 bits go to the table. U+20AC would otherwise be
        // measured as code 0xAC; it counts the mean instead.
        const bool byteCode = (u >= 1 && u <= 127) || (u >= 160 && u <= 255);
        sum += static_cast<uint32_t>(byteCode ? Std14CharWidth(font, static_cast<uint8_t>(u)) : mean);
    }
    return sum;
}

std::string ResolvePdfBaseFont(std::string_view family, int32_t style) {
    static constexpr std::array<std::string_view, 4> kHelvetica = {
        "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
    static constexpr std::array<std::string_view, 4> kTimesNames = {"Times-Roman", "Times-Bold",
                                                                    "Times-Italic", "Times-BoldItalic"};
    static constexpr std::array<std::string_view, 4> kCourier = {"Courier", "Courier-Bold", "Courier-Oblique",
                                                                 "Courier-BoldOblique"};
    const auto is = [&](std::string_view name) { return dstr::SameText(family, name); };
    // Masking keeps the index within the four names of each array, whatever other bits style
    // carries. "Arial" with style 3 becomes "Helvetica-BoldOblique".
    const int s = style & 3;
    if (is("Helvetica") || is("Arial") || is("Arial MT")) return std::string(kHelvetica[s]);
    if (is("Times") || is("Times New Roman") || is("Times-Roman")) return std::string(kTimesNames[s]);
    if (is("Courier") || is("Courier New") || is("Courier-New")) return std::string(kCourier[s]);
    // The two symbolic fonts have a single form, so the style is dropped.
    if (is("Symbol")) return "Symbol";
    if (is("ZapfDingbats") || is("Wingdings")) return "ZapfDingbats";
    static constexpr std::array<std::string_view, 4> kSuffix = {"", "-Bold", "-Italic", "-BoldOblique"};
    // The family is kept as given: "Foo" with style 2 becomes "Foo-Italic", with style 3
    // "Foo-BoldOblique".
    return std::string(family) + std::string(kSuffix[s]);
}

// The result points to a string literal and stays valid for the whole run; callers must not free
// it. Only full names match, so "Arial" gives null.
const char* Std14SubstituteFile(std::string_view baseFont) {
    static const char* const kFiles[][2] = {
        {"Helvetica", "arial.ttf"},         {"Helvetica-Bold", "arialbd.ttf"},
        {"Helvetica-Oblique", "ariali.ttf"}, {"Helvetica-BoldOblique", "arialbi.ttf"},
        {"Times-Roman", "times.ttf"},       {"Times-Bold", "timesbd.ttf"},
        {"Times-Italic", "timesi.ttf"},     {"Times-BoldItalic", "timesbi.ttf"},
        {"Courier", "cour.ttf"},            {"Courier-Bold", "courbd.ttf"},
        {"Courier-Oblique", "couri.ttf"},   {"Courier-BoldOblique", "courbi.ttf"},
        {"Symbol", "symbol.ttf"},
    };
    for (const auto& row : kFiles)
        if (dstr::SameText(baseFont, row[0])) return row[1];
    return nullptr;
}

}  // namespace zorva
