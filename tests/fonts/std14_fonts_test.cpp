// Standard-font names, width classes and widths.

#include "fonts/std14_fonts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zorva;

// Metric files of an independent font set whose widths match the standard
// fonts glyph for glyph.
const char* const kAfmDir = "/usr/share/fonts/type1/urw-base35/";

// Checks the standard-font width and name functions against metric files on disk and against small
// tables of expected results. ReadAfm loads one metric file into AfmWidths: byName serves the text
// fonts, whose codes are first turned into glyph names by WinAnsiAscii, and byCode serves the two
// symbolic fonts, whose codes index the file directly. If a metric file can't be opened, the test
// that needs it is skipped, and the table tests still run.
struct AfmWidths {
    std::map<std::string, int> byName;
    std::map<int, int> byCode;
};

// Returns false only when the file can't be opened; a file without character lines gives true and
// adds nothing. Entries already in out are kept, so callers pass a fresh AfmWidths for each font.
bool ReadAfm(const std::string& file, AfmWidths& out) {
    std::ifstream in(kAfmDir + file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("C ", 0) != 0) continue;
        std::istringstream fields(line);
        std::string tok, name;
        int code = -1, width = 0;
        // Each key consumes its own value, so "C 65 ; WX 667 ; N A ;" gives code 65, width 667 and
        // name A. A glyph that is itself named C or N is read as a value and never mistaken for a
        // key.
        while (fields >> tok) {
            if (tok == "C") fields >> code;
            if (tok == "WX") fields >> width;
            if (tok == "N") fields >> name;
        }
        out.byName[name] = width;
        // Unencoded glyphs carry code -1 and can be found by name only.
        if (code >= 0) out.byCode[code] = width;
    }
    return true;
}

// Glyph names of WinAnsiEncoding codes 32..126.
std::vector<std::string> WinAnsiAscii() {
    std::istringstream names(
        "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright asterisk "
        "plus comma hyphen period slash zero one two three four five six seven eight nine colon semicolon "
        "less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft "
        "backslash bracketright asciicircum underscore grave a b c d e f g h i j k l m n o p q r s t u v w x "
        "y z braceleft bar braceright asciitilde");
    std::vector<std::string> out;
    for (std::string n; names >> n;) out.push_back(n);
    return out;
}

TEST(Std14Widths, TextFontsMatchPublishedMetrics) {
    const std::vector<std::string> names = WinAnsiAscii();
    // Must hold before the loops below index names[code - 32]: code 126 reads index 94, the last
    // one.
    ASSERT_EQ(names.size(), 95u);
    const std::pair<Std14Font, const char*> fonts[] = {
        {2, "NimbusSans-Regular.afm"}, {3, "NimbusSans-Bold.afm"},    {4, "NimbusRoman-Regular.afm"},
        {5, "NimbusRoman-Bold.afm"},   {6, "NimbusRoman-Italic.afm"}, {7, "NimbusRoman-BoldItalic.afm"},
    };
    for (const auto& [cls, file] : fonts) {
        AfmWidths afm;
        if (!ReadAfm(file, afm)) GTEST_SKIP() << "metric files not installed";
        for (int code = 32; code <= 126; ++code)
            EXPECT_EQ(Std14CharWidth(cls, static_cast<uint8_t>(code)), afm.byName.at(names[code - 32]))
                << file << " code " << code;
    }
}

TEST(Std14Widths, SymbolicFontsUseTheirOwnEncoding) {
    const std::pair<Std14Font, const char*> fonts[] = {{8, "StandardSymbolsPS.afm"}, {9, "D050000L.afm"}};
    for (const auto& [cls, file] : fonts) {
        AfmWidths afm;
        if (!ReadAfm(file, afm)) GTEST_SKIP() << "metric files not installed";
        // Width expected for a code without a glyph in this font.
        const int mean = cls == 8 ? 554 : 788;
        for (int code = 32; code <= 254; ++code) {
            // The standard fonts encode nothing at 127..160 (Symbol: ..159).
            const bool empty = code >= 127 && code <= (cls == 8 ? 159 : 160);
            const auto it = afm.byCode.find(code);
            // The gap wins over the file: a width the file lists for a code in it is ignored.
            const int expected = (empty || it == afm.byCode.end()) ? mean : it->second;
            EXPECT_EQ(Std14CharWidth(cls, static_cast<uint8_t>(code)), expected) << file << " code " << code;
        }
    }
}

TEST(Std14Widths, RulesForCodesOutsideTheTables) {
    struct Case {
        Std14Font cls;
        int code;
        int width;
    };
    // Class 1 gives 600 for any code listed here, and class 0 gives 500. In class 2, byte 233 has
    // the width 556, while 128 and 198 get 500.
    const Case cases[] = {
        {2, 'A', 667}, {2, 39, 191},  {2, 96, 333},  {4, 39, 180},  {2, 233, 556},
        {2, 160, 278}, {2, 128, 500}, {3, 128, 556}, {2, 198, 500}, {0, 'A', 500},
        {1, 'i', 600}, {1, 200, 600}, {8, 32, 250},  {8, 160, 750}, {8, 240, 554},
        {8, 255, 554}, {9, 32, 278},  {9, 33, 974},  {9, 140, 788}, {9, 10, 788},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Std14CharWidth(c.cls, static_cast<uint8_t>(c.code)), c.width) << c.cls << "/" << c.code;
    EXPECT_EQ(Std14TextWidth1000(2, "Aa "), 667u + 556u + 278u);
    // The hexadecimal escape ends at the parenthesis; a letter from a to f there would be read as
    // part of it.
    EXPECT_EQ(Std14TextWidth1000(2, "a\xE9("), 556u + 556u + 333u);  // accented byte beside ASCII
    EXPECT_EQ(Std14TextWidth1000(1, "ab"), 1200u);                       // Courier: fixed pitch
    EXPECT_EQ(Std14TextWidth1000W(2, u"\u20AC"), 500u);  // euro: no 8-bit code
    EXPECT_EQ(Std14TextWidth1000W(2, u"\u00E9\u0085"), 556u + 500u);
    // Built by count, because a literal read up to its terminator would give an empty string and
    // the zero unit would not be measured.
    EXPECT_EQ(Std14TextWidth1000W(3, std::u16string(1, u'\0')), 556u);
}

TEST(Std14Names, ClassesFromNames) {
    const std::pair<const char*, Std14Font> cases[] = {
        {"Helvetica", 2},
        {"Helvetica-Oblique", 2},
        {"Arial,Bold", 3},
        {"helvetica-boldoblique", 3},
        {"Times-Roman", 4},
        {"Times-Bold", 5},
        {"Times-Italic", 6},
        {"Times-BoldItalic", 7},
        {"Courier-Bold", 1},
        {"Symbol", 8},
        {"ZapfDingbats", 9},
        {"Verdana", 0},
        {"", 0},
    };
    // Oblique faces share the class of their upright face, case is ignored, and an unknown or
    // empty name gives 0.
    for (const auto& [name, cls] : cases) EXPECT_EQ(Std14FontOf(name), cls) << name;
}

TEST(Std14Names, FamiliesResolveToBaseFonts) {
    struct Case {
        const char* family;
        int32_t style;
        const char* base;
    };
    // Style 1 adds bold, 2 italic and 3 both, while 4 changes nothing. Symbol and ZapfDingbats
    // have no styled faces, so the style is dropped there. An unknown family keeps its name and
    // gets a suffix, with Italic for style 2 but BoldOblique for style 3.
    const Case cases[] = {
        {"Arial", 0, "Helvetica"},
        {"arial mt", 1, "Helvetica-Bold"},
        {"Helvetica", 2, "Helvetica-Oblique"},
        {"Arial", 3, "Helvetica-BoldOblique"},
        {"Times New Roman", 0, "Times-Roman"},
        {"times", 3, "Times-BoldItalic"},
        {"Courier New", 2, "Courier-Oblique"},
        {"COURIER-NEW", 1, "Courier-Bold"},
        {"Symbol", 3, "Symbol"},
        {"Wingdings", 1, "ZapfDingbats"},
        {"Foo", 3, "Foo-BoldOblique"},
        {"Foo", 2, "Foo-Italic"},
        {"Foo", 1, "Foo-Bold"},
        {"Foo", 4, "Foo"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolvePdfBaseFont(c.family, c.style), c.base) << c.family;
    EXPECT_TRUE(IsStandardPdfFont("Helvetica-BoldOblique"));
    // Only the exact base name counts: neither another case nor an alias that ResolvePdfBaseFont
    // would accept.
    EXPECT_FALSE(IsStandardPdfFont("helvetica"));
    EXPECT_FALSE(IsStandardPdfFont("Arial"));
}

}  // namespace
