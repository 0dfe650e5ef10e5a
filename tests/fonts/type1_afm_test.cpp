// AFM metrics read from small texts: the keys, their spellings and the
// numbers that are and are not taken.

#include <gtest/gtest.h>

#include <string>

#include "fonts/afm.h"

using namespace zorva;

namespace {

// Feeds short AFM texts to ParseAFM through one helper, which expects success and the loaded flag
// for any text, even an empty one. Rejected input therefore shows only in what stays at its
// default: -1 for a width, 0 for a header field. The last test also tries the splitting and number
// helpers directly.
AFMInfo Parse(const std::string& text) {
    AFMInfo info;
    EXPECT_TRUE(ParseAFM(text, info));
    EXPECT_TRUE(info.loaded);
    return info;
}

}  // namespace

TEST(AfmMetrics, CharacterMetricsLines) {
    const AFMInfo two = Parse(
        "StartCharMetrics 3\nC 32 ; WX 278 ; N space ; B 0 0 0 0 ;\nC 65 ; WX 667 ; N A ; B 14 0 654 718 ;\n"
        "C -1 ; WX 500 ; N Aacute ;\nKPX A V -70\nEndCharMetrics\n");
    EXPECT_EQ(two.widths[32], 278);
    EXPECT_EQ(two.widths[65], 667);
    EXPECT_EQ(two.firstChar, 32);
    EXPECT_EQ(two.lastChar, 65);
    // Counts filled slots other than 32 and 65, so the width of the unencoded glyph must not have
    // landed in any of them.
    int others = 0;
    for (int c = 0; c < 256; ++c)
        if (c != 32 && c != 65 && two.widths[static_cast<size_t>(c)] != -1) ++others;
    EXPECT_EQ(others, 0);
    EXPECT_EQ(two.namedWidths.at("Aacute"), 500);  // unencoded glyphs keep their width by name

    // A code of -1 marks a line that must be ignored as a whole.
    struct Case {
        const char* what;
        const char* line;
        int code;
        int width;
    } cases[] = {
        {"no WX gives 0", "C 66 ; N B ;", 66, 0},
        {"keys ignore case", "c 67 ; wx 722 ;", -1, 0},  // the line test itself is case-sensitive
        {"key case inside a C line", "C 67 ; wx 722 ;", 67, 722},
        {"a later part overrides", "C 68 ; WX 1 ; WX 2 ;", 68, 2},
        {"WX not an integer keeps 0", "C 69 ; WX 7.5 ;", 69, 0},
        {"code out of range", "C 300 ; WX 5 ;", -1, 0},
        {"CH with a hexadecimal code", "CH <41> ; WX 5 ;", -1, 0},
        {"code joined to the key", "C-1 ; WX 5 ;", -1, 0},
        {"W0X is not WX", "C 70 ; W0X 9 ;", 70, 0},
    };
    for (const Case& c : cases) {
        const AFMInfo info = Parse(c.line);
        // With no character read, the range stays 0 to 0 and no slot is filled.
        if (c.code < 0) {
            EXPECT_EQ(info.firstChar, 0) << c.what;
            EXPECT_EQ(info.lastChar, 0) << c.what;
            for (int32_t w : info.widths) EXPECT_EQ(w, -1) << c.what;
        } else {
            EXPECT_EQ(info.widths[static_cast<size_t>(c.code)], c.width) << c.what;
        }
    }
}

TEST(AfmMetrics, HeaderKeys) {
    struct Case {
        const char* text;
        // A pointer to member lets one table check different fields.
        int32_t AFMInfo::*field;
        int32_t value;
    } cases[] = {
        {"ItalicAngle -12.5", &AFMInfo::italicAngle, -12},
        {"ItalicAngle -13.5", &AFMInfo::italicAngle, -14},
        {"ItalicAngle -12.5x", &AFMInfo::italicAngle, 0},
        {"ItalicAngle -9.1\r\nItalicAngle 11", &AFMInfo::italicAngle, 11},
        {"Ascender 718.5", &AFMInfo::ascender, 0},
        {"ascender 718", &AFMInfo::ascender, 718},
        {"  Descender   -207  ", &AFMInfo::descender, -207},
        {"CapHeight 2147483647", &AFMInfo::capHeight, 2147483647},
        {"CapHeight 2147483648", &AFMInfo::capHeight, 0},
        {"CapHeight", &AFMInfo::capHeight, 0},
        {"Comment CapHeight 700", &AFMInfo::capHeight, 0},
    };
    // The angle accepts a fraction and rounds halves to the even number, so -12.5 gives -12 and
    // -13.5 gives -14. The ascender takes integers only, so 718.5 leaves 0, as does a value one
    // above the 32-bit maximum. When a key is repeated, the last line wins.
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text).*c.field, c.value) << c.text;

    EXPECT_EQ(Parse("FontBBox -166 -225 1000 931").fontBBox, (std::array<int32_t, 4>{-166, -225, 1000, 931}));
    // With a number short, the box stays all zero and isn't filled in part.
    EXPECT_EQ(Parse("FontBBox -166 -225 1000").fontBBox, (std::array<int32_t, 4>{0, 0, 0, 0}));
}

TEST(AfmMetrics, LineEndsAndEmptyText) {
    const std::string lf = "Ascender 718\nC 65 ; WX 667 ; N A ;\nDescender -207\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const AFMInfo a = Parse(lf), b = Parse(crlf);
    EXPECT_EQ(a.widths, b.widths);
    EXPECT_EQ(b.ascender, 718);
    EXPECT_EQ(b.descender, -207);
    EXPECT_EQ(b.namedWidths.at("A"), 667);

    // Zero in both range fields also stands for no characters, so the widths are what show that
    // nothing was read.
    const AFMInfo empty = Parse("");
    EXPECT_EQ(empty.firstChar, 0);
    EXPECT_EQ(empty.lastChar, 0);
    for (int32_t w : empty.widths) EXPECT_EQ(w, -1);

    // Splitting at a character keeps empty parts, even the single one of an empty text, while
    // splitting at spaces drops them.
    EXPECT_EQ(splitCh("", ';').size(), 1u);
    EXPECT_EQ(splitCh("a;;b", ';').size(), 3u);
    EXPECT_EQ(splitSpaceEx("  a  b ").size(), 2u);
    int32_t target = 5;
    // A failed conversion leaves the target as it was, so a default set beforehand survives.
    tryStrToInt("x", target);
    EXPECT_EQ(target, 5);
}
