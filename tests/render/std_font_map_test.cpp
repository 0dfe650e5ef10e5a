// Host families for fonts without a usable program, and the family name
// read from an sfnt program's name table.

#include "render/assembly/std_font_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/sfnt_builder.h"

namespace {

using namespace zorva;
using testsupport::Put16;

// Covers which rule wins when a name fits several, how bold and italic are read from the rest of
// the name, and what comes back when no rule fits.
TEST(StdFontMap, NamesMapToHostFamiliesAndStyles) {
    const struct {
        const char* name;
        const char* family;
        // The matched flag is the expected return value. In the unmatched rows the family is the
        // given name unchanged, empty for an empty name, and both styles are false.
        bool bold, italic, matched;
    } cases[] = {
        {"Helvetica-BoldOblique", "Arial", true, true, true},
        {"MicrosoftSansSerif", "Times New Roman", false, false, true},  // "serif" before "sans"
        {"NotoSansMono-Regular", "Courier New", false, false, true},    // "mono" before "sans"
        {"Segoe UI Symbol", "Symbol", false, false, true},
        {"ZapfDingbats", "ZapfDingbats", false, false, false},
        {"TimesNewRomanPS-ItalicMT", "Times New Roman", false, true, true},
        {"Calibri-Light", "Calibri", false, false, true},
        {"BookAntiqua", "BookAntiqua", false, false, false},  // the rule's part has a blank
        {"Book Antiqua,Bold", "Palatino Linotype", true, false, true},
        {"ABCDEF+Garamond-Bold", "Times New Roman", true, false, true},
        {"Georgia", "Georgia", false, false, true},
        {"CAMBRIA-BOLDITALIC", "Cambria", true, true, true},
        {"Consolas", "Courier New", false, false, true},
        {"Verdana,Italic", "Verdana", false, true, true},
        {"Tahoma", "Tahoma", false, false, true},
        {"", "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start out wrong, the flags as the opposite of what is expected, so a call
        // that leaves one of them unwritten fails, for unmatched names too.
        std::string family = "stale";
        bool bold = !c.bold, italic = !c.italic;
        EXPECT_EQ(MapStdFontH(c.name, family, bold, italic), c.matched);
        EXPECT_EQ(family, c.family);
        EXPECT_EQ(bold, c.bold);
        EXPECT_EQ(italic, c.italic);
    }
}

// The test is case-sensitive, and an empty part is found in every text, even an empty one.
TEST(StdFontMap, HasIsAByteWiseSubstringTest) {
    EXPECT_TRUE(Has("anything", ""));
    EXPECT_TRUE(Has("", ""));
    EXPECT_TRUE(Has("Arial-Bold", "Bold"));
    EXPECT_FALSE(Has("Arial-Bold", "bold"));
    EXPECT_FALSE(Has("", "a"));
}

// The narrowing loses the high byte and reports nothing: U+4E2D becomes 0x2D, an ASCII hyphen.
TEST(StdFontMap, NarrowKeepsTheLowByteOfEachUnit) {
    EXPECT_EQ(U16Narrow(u"\u00E9"), "\xE9");
    EXPECT_EQ(U16Narrow(u"\u4E2D"), "\x2D");
    EXPECT_EQ(U16Narrow(u"Ab"), "Ab");
    EXPECT_EQ(U16Narrow(u""), "");
}

// The bytes are stored as given, so the caller encodes them for the platform: single bytes for
// Macintosh (1), big-endian UTF-16 for Windows (3).
struct NameRecord {
    uint16_t platform, nameId;
    std::string bytes;
};

std::string NameTable(const std::vector<NameRecord>& records) {
    std::string t;
    Put16(t, 0);
    Put16(t, static_cast<uint32_t>(records.size()));
    // Storage begins after the 6-byte header and 12 bytes per record, at 30 for two records.
    Put16(t, static_cast<uint32_t>(6 + 12 * records.size()));
    std::string storage;
    for (const auto& r : records) {
        Put16(t, r.platform);
        // Windows records get encoding 1 (Unicode BMP) and language 0x409 (US English); other
        // platforms get zeros.
        Put16(t, r.platform == 3 ? 1 : 0);
        Put16(t, r.platform == 3 ? 0x409 : 0);
        Put16(t, r.nameId);
        Put16(t, static_cast<uint32_t>(r.bytes.size()));
        // The offset counts from the start of storage and must be taken before the bytes are
        // appended. Foo and then Bar in UTF-16 give offsets 0 and 3.
        Put16(t, static_cast<uint32_t>(storage.size()));
        storage += r.bytes;
    }
    return t + storage;
}

std::string Utf16Be(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) Put16(out, u);
    return out;
}

std::string Program(const std::vector<NameRecord>& records) {
    testsupport::SfntBuilder b;
    b.tables["head"] = testsupport::HeadTable(1000);
    b.tables["name"] = NameTable(records);
    return b.Build();
}

TEST(StdFontMap, FamilyFromTheNameTable) {
    // Storage ends with Foo's 3 bytes and Bar's 6. Cutting 6 bytes off the end leaves Foo whole
    // and Bar incomplete, so the Macintosh name is the answer; cutting 16 more takes Foo and the
    // whole second record.
    const std::string full = Program({{1, 1, "Foo"}, {3, 1, Utf16Be(u"Bar")}});
    const struct {
        const char* what;
        std::string program;
        const char* family;
    } cases[] = {
        {"eleven bytes", std::string(11, '\0'), ""},
        {"no name table",
         [] {
             testsupport::SfntBuilder b;
             b.tables["head"] = testsupport::HeadTable(1000);
             return b.Build();
         }(),
         ""},
        {"Unicode platform only", Program({{0, 1, Utf16Be(u"Uni")}}), ""},
        {"Macintosh then Windows", full, "Bar"},
        {"Windows then Macintosh", Program({{3, 1, Utf16Be(u"Bar")}, {1, 1, "Foo"}}), "Bar"},
        {"two Macintosh records", Program({{1, 1, "Foo"}, {1, 1, "Baz"}}), "Foo"},
        {"other name IDs skipped", Program({{3, 4, Utf16Be(u"Full")}, {1, 2, "Regular"}, {1, 1, "Fam"}}),
         "Fam"},
        {"Windows low bytes, odd byte dropped", Program({{3, 1, Utf16Be(u"\u00C9t\u4E2D") + "x"}}),
         "\xC9t\x2D"},
        {"storage cut off", full.substr(0, full.size() - 6), "Foo"},
        {"records cut off", full.substr(0, full.size() - 6 - 16), ""},
        {"name table offset past the end",
         [&full] {
             // The second directory record (name) at 12 + 16, its offset at byte 8.
             std::string p = full;
             // The offset becomes 0xFFFFFFF0. Adding the table's length of 39 in 32 bits would
             // wrap to 23 and look in range.
             p.replace(12 + 16 + 8, 4, "\xFF\xFF\xFF\xF0");
             return p;
         }(),
         ""},
        {"directory claims 65535 tables",
         [&full] {
             std::string p = full.substr(0, 12);
             // Bytes 4 and 5 hold the table count, and the 12 bytes kept contain no directory
             // record at all.
             p[4] = p[5] = '\xFF';
             return p;
         }(),
         ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TTNameTableFamilyH(c.program), c.family) << c.what;
}

TEST(StdFontMap, FamilyOfAHostProgramAgreesWithFontTools) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* ci = std::getenv("CI");
    const bool underCi = ci && std::string(ci) == "true";
    if (!std::filesystem::exists(path) ||
        testsupport::RunTool({"/usr/bin/python3", "-c", "from fontTools import ttLib"}).status != 0) {
        // FAIL returns from the test, so the skip below is reached only outside CI.
        if (underCi) FAIL() << "fonts-dejavu-core or fontTools missing under CI";
        GTEST_SKIP() << "fonts-dejavu-core or fontTools missing";
    }
    // Asks for name ID 1 of the Windows US English record, written without a newline because the
    // comparison is exact.
    const std::string expected = testsupport::RunPython(
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "sys.stdout.write(TTFont(sys.argv[1])['name'].getName(1, 3, 1, 0x409).toUnicode())\n",
        {path});
    // Without this, an empty result from the script would agree with an empty family.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(TTNameTableFamilyH(testsupport::ReadFile(path)), expected);
}

}  // namespace
