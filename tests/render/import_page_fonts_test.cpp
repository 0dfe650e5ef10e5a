// Fonts of imported pages as render font records: the order of the steps
// that take a font, Type 3 glyph procedures, composite fonts with their
// CID widths and vertical metrics, and the host substitute that ends every
// font no step took. Expected families follow the name rules of the
// standard-font mapping; expected widths are the arrays of the fixtures.

#include "render/assembly/import_page_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/doc.h"
#include "fonts/cff_builder.h"
#include "reader/pdf_fixture.h"
#include "render/assembly/render_fonts.h"
#include "render/font_page_fixture.h"
#include "support/corpus.h"
#include "support/font_tools_metrics.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "support/sfnt_builder.h"
#include "zorva.h"

namespace {

using namespace zorva;

using fontpage::Stream;

using fontpage::FontPage;

// A CID-keyed CFF program of count glyphs carrying CIDs 0 to count - 1;
// odd glyphs draw a square, even ones nothing.
std::string CidCff(uint32_t count) {
    using namespace cfftest;
    const std::string square =
        N(0) + N(0) + "\x15" + N(100) + N(0) + "\x05" + N(0) + N(100) + "\x05" + N(-100) + N(0) + "\x05\x0e";
    CffSpec s;
    s.cid = true;
    for (uint32_t g = 0; g < count; ++g) s.charStrings.push_back(g % 2 ? square : "\x0e");
    s.charset = "\x02" + U16(1) + U16(count - 2);
    s.fds = {FontDictSpec{}};
    return Build(s);
}

// A Type0 font whose descendant is described by descendant (without the
// closing >>) and whose descriptor holds program under fileKey.
std::string Type0(FontPage& pdf, const std::string& encoding, const std::string& descendant,
                  const std::string& fileKey = "", const std::string& program = "") {
    std::string descriptor = "<< /Type /FontDescriptor";
    if (!fileKey.empty()) descriptor += " /" + fileKey + " " + pdf.Add(Stream("", program));
    descriptor += " >>";
    const std::string d = pdf.Add(descendant + " /FontDescriptor " + pdf.Add(descriptor) + " >>");
    return "<< /Type /Font /Subtype /Type0 /BaseFont /Comp" +
           (encoding.empty() ? "" : " /Encoding /" + encoding) + " /DescendantFonts [" + d + "] >>";
}

class ImportPageFonts : public testsupport::ImportDocTest {
protected:
    RenderBundle Read(const FontPage& pdf) {
        Open(pdf.Bytes());
        RenderBundle bundle;
        AddImportPageFonts(&Doc(), 0, bundle, nullptr, false);
        return bundle;
    }
    static const RFont* Find(const RenderBundle& bundle, const std::string& name) {
        for (const RFont& f : bundle.Fonts)
            if (f.Name == name) return &f;
        return nullptr;
    }
};

// Host substitutes: every font no step takes, with the family its name
// asks for and the widths of simple fonts.
TEST_F(ImportPageFonts, HostSubstitutesFollowTheFontName) {
    FontPage pdf;
    const std::string mmProgram = pdf.Add(Stream("/Length1 4 /Length2 4", "%!PS1234"));
    const std::string wingdings = pdf.Add(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Wingdings"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
    pdf.fonts =
        "/MM << /Subtype /MMType1 /BaseFont /Minion-Bold /FontDescriptor << /FontFile " + mmProgram +
        " >> >>"
        " /TT << /Subtype /TrueType /BaseFont /Courier-Bold /FirstChar 32 /Widths [600 601] >>"
        " /Gar << /Subtype /Type1 /BaseFont /ABCDEF+Garamond-Bold >>"
        " /Geo << /Subtype /Type1 /BaseFont /ABCDE+Georgia >>"
        " /Wing << /Subtype /Type0 /Encoding /Identity-H /FirstChar 32 /Widths [1 2] /DescendantFonts [" +
        wingdings +
        "] >>"
        " /Empty << /Subtype /Type0 /BaseFont /Helvetica-Oblique /Encoding /Identity-H /DescendantFonts [] >>"
        " /Round << /Subtype /Type1 /BaseFont /Zapf /FirstChar 32 /Widths [500 250.5 251.5] >>"
        " /T3 << /Subtype /Type3 /BaseFont /Verdana >>";
    const RenderBundle bundle = Read(pdf);
    struct Row {
        const char* name;
        const char* family;
        bool bold, italic;
        int32_t firstChar;
        std::vector<int32_t> widths;
    };
    const Row rows[] = {
        {"MM", "Times New Roman", true, false, 0, {}},  // never outlines from its program
        {"TT", "Courier New", true, false, 32, {600, 601}},
        {"Gar", "Times New Roman", true, false, 0, {}},
        {"Geo", "Georgia", false, false, 0, {}},  // a five-letter tag is no tag
        {"Wing", "Arial", false, false, 0, {}},   // no widths for a Type0 font
        {"Empty", "Arial", false, true, 0, {}},
        {"Round", "Arial", false, false, 32, {500, 250, 252}},
        {"T3", "Verdana", false, false, 0, {}},  // Type 3 without /CharProcs
    };
    ASSERT_EQ(bundle.Fonts.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const RFont& f = bundle.Fonts[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(f.Name, row.name);
        EXPECT_TRUE(f.SingleByte);
        EXPECT_FALSE(f.HasProgram || f.HasOutlines || f.IsType3 || f.HostCIDFont);
        EXPECT_EQ(f.Family, row.family);
        EXPECT_EQ(f.Bold, row.bold);
        EXPECT_EQ(f.Italic, row.italic);
        EXPECT_EQ(f.FirstChar, row.firstChar);
        EXPECT_EQ(f.Widths, row.widths);
        EXPECT_EQ(f.UnitsPerEm, 1000);
    }
}

// Entries whose value is no dictionary give no record; the others keep
// the dictionary's order after the records already in the bundle.
TEST_F(ImportPageFonts, RecordsFollowTheKeyOrderAfterExistingOnes) {
    FontPage pdf;
    const std::string late = pdf.Add("<< /Subtype /Type1 /BaseFont /Courier >>");
    pdf.fonts = "/Z << /Subtype /Type1 /BaseFont /Helvetica >> /N 7 /A " + late +
                " /Missing 99 0 R /M << /Subtype /Type1 /BaseFont /Symbol >>";
    Open(pdf.Bytes());
    RenderBundle bundle;
    bundle.Fonts.emplace_back().Name = "Own";
    AddImportPageFonts(&Doc(), 0, bundle, nullptr, false);
    std::vector<std::string> names;
    for (const RFont& f : bundle.Fonts) names.push_back(f.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Own", "Z", "A", "M"}));

    // A key that names no page, and a null document, add nothing.
    AddImportPageFonts(&Doc(), 5, bundle, nullptr, false);
    AddImportPageFonts(nullptr, 0, bundle, nullptr, false);
    EXPECT_EQ(bundle.Fonts.size(), 4u);
}

// A font dictionary handed in replaces the page's: the key is not used.
TEST_F(ImportPageFonts, AFontDictionaryHandedInIsReadInstead) {
    FontPage pdf;
    pdf.fonts = "/F << /Subtype /Type1 /BaseFont /Helvetica >>";
    Open(pdf.Bytes());
    IPtr<IPdfDict> font = PdfDict();
    font->Put("Subtype", PdfNameObj("TrueType"));
    font->Put("BaseFont", PdfNameObj("Tahoma-Bold"));
    IPtr<IPdfDict> fonts = PdfDict();
    fonts->Put("X", font);
    for (const bool usePool : {false, true}) {
        RenderBundle bundle;
        AddImportPageFonts(&Doc(), 12345, bundle, fonts, usePool);
        ASSERT_EQ(bundle.Fonts.size(), 1u);
        EXPECT_EQ(bundle.Fonts[0].Name, "X");
        EXPECT_EQ(bundle.Fonts[0].Family, "Tahoma");
        EXPECT_TRUE(bundle.Fonts[0].Bold);
    }
}

// Type 3 fonts: procedures by code through /Differences, the font matrix
// when it has six numbers, widths as for simple fonts.
TEST_F(ImportPageFonts, Type3ProceduresFollowDifferences) {
    FontPage pdf;
    const std::string procs = "/CharProcs << /a " + pdf.Add(Stream("", "(a) Tj")) + " /b " +
                              pdf.Add(Stream("", "(b) Tj")) + " /c " + pdf.Add(Stream("", "(c) Tj")) +
                              " /x " + pdf.Add(Stream("", "(x) Tj")) + " /y " +
                              pdf.Add(Stream("", "(y) Tj")) + " >>";
    pdf.fonts = "/A << /Subtype /Type3 " + procs +
                " /Encoding << /Differences [65 /a /b 300 /c 66] >> /FontMatrix [0.01 0 0 0.01 0] >>"
                " /B << /Subtype /Type3 " +
                procs +
                " /Encoding << /Differences [-1 /x /y] >> /FontMatrix [0.5 0 /no 0.5 1 2 9]"
                " /FirstChar 0 /Widths [7.5] >>"
                " /C << /Subtype /Type3 " +
                procs + " /Encoding << /Differences [65.75 /c 20 / /a] >> >>" + " /D << /Subtype /Type3 " +
                procs + " /Encoding /WinAnsiEncoding >>";
    const RenderBundle bundle = Read(pdf);
    struct Row {
        const char* name;
        std::vector<std::pair<size_t, std::string>> procs;
        RMatrix matrix;
        std::vector<int32_t> widths;
    };
    const Row rows[] = {
        // /c falls at 300; the later 66 only moves the code.
        {"A", {{65, "(a) Tj"}, {66, "(b) Tj"}}, {0.001, 0, 0, 0.001, 0, 0}, {}},
        {"B", {{0, "(y) Tj"}}, {0.5, 0, 0, 0.5, 1, 2}, {8}},
        // A real code counts by its integer part; an empty name moves nothing.
        {"C", {{65, "(c) Tj"}, {20, "(a) Tj"}}, {0.001, 0, 0, 0.001, 0, 0}, {}},
        {"D", {}, {0.001, 0, 0, 0.001, 0, 0}, {}},
    };
    ASSERT_EQ(bundle.Fonts.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const RFont& f = bundle.Fonts[i];
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(f.IsType3);
        EXPECT_FALSE(f.SingleByte);
        ASSERT_EQ(f.Type3Procs.size(), 256u);
        std::vector<std::string> expected(256);
        for (const auto& [code, text] : row.procs) expected[code] = text;
        EXPECT_EQ(f.Type3Procs, expected);
        EXPECT_EQ(f.FontMatrix, row.matrix);
        EXPECT_EQ(f.Widths, row.widths);
    }
}

// Composite fonts with a TrueType descendant: the program's bytes with the
// CIDToGIDMap and the predefined CMap the encoding names.
TEST_F(ImportPageFonts, TrueTypeDescendantsCarryTheirMaps) {
    const std::string program = std::string("\0\1\0\0", 4) + std::string(12, '\0');
    FontPage pdf;
    const std::string map = pdf.Add(Stream("", std::string("\0\0\0\5\0\7", 6)));
    const std::string tt =
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Verdana /CIDToGIDMap " + map;
    const std::string plain = "<< /Type /Font /Subtype /CIDFontType2 /CIDToGIDMap /Identity";
    pdf.fonts = "/Id " + Type0(pdf, "Identity-H", tt, "FontFile2", program) + " /Gb " +
                Type0(pdf, "UniGB-UCS2-H", plain, "FontFile2", program) + " /No " +
                Type0(pdf, "NoSuchCMap-H", plain, "FontFile2", program);
    const RenderBundle bundle = Read(pdf);
    ASSERT_EQ(bundle.Fonts.size(), 3u);
    for (const RFont& f : bundle.Fonts) {
        SCOPED_TRACE(f.Name);
        EXPECT_TRUE(f.HasProgram);
        EXPECT_FALSE(f.SingleByte);
        EXPECT_FALSE(f.Vertical);
        EXPECT_TRUE(f.Widths.empty());
    }
    EXPECT_EQ(bundle.Fonts[0].CIDToGID, (std::vector<uint16_t>{0, 5, 7}));
    EXPECT_FALSE(bundle.Fonts[0].HasCMap);
    EXPECT_TRUE(bundle.Fonts[1].CIDToGID.empty());
    EXPECT_TRUE(bundle.Fonts[1].HasCMap);
    EXPECT_EQ(bundle.Fonts[1].CMap.ordering, "GB1");
    EXPECT_FALSE(bundle.Fonts[2].HasCMap);
}

// CID-keyed CFF descendants: one outline per CID, placed by the /W widths
// over a table of at least 257 CIDs.
TEST_F(ImportPageFonts, CidCffDescendantsTakeTheirWidthsFromW) {
    const std::string program = CidCff(100);
    const std::string cff = "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Cid";
    FontPage pdf;
    pdf.fonts =
        "/W1 " +
        Type0(pdf, "Identity-H", cff + " /DW 1000 /W [1 [500 600] 10 20 750]", "FontFile3", program) +
        " /W2 " + Type0(pdf, "Identity-H", cff + " /DW 333.5 /W [5 [300] 9]", "FontFile3", program) +
        " /Big " + Type0(pdf, "Identity-H", cff + " /W [0 9223372036854775807 500]", "FontFile3", program) +
        " /Neg " + Type0(pdf, "Identity-H", cff + " /W [-2 [1 2 3 4] 90 -5 7]", "FontFile3", program) +
        " /Gb " + Type0(pdf, "UniGB-UCS2-H", cff, "FontFile3", program);
    const RenderBundle bundle = Read(pdf);
    ASSERT_EQ(bundle.Fonts.size(), 5u);
    // Glyph of CID c: a square for odd c, nothing drawn for even c.
    const auto expected = [](auto widthOf) {
        std::vector<int32_t> w(257, 0);
        for (int32_t cid = 0; cid < 100; ++cid) w[static_cast<size_t>(cid)] = widthOf(cid);
        return w;
    };
    const std::vector<int32_t> rows[] = {
        expected([](int32_t c) {
            return c == 1 ? 500 : c == 2 ? 600 : c >= 10 && c <= 20 ? 750 : 1000;
        }),
        expected([](int32_t c) { return c == 5 ? 300 : 334; }),
        expected([](int32_t) { return 500; }),
        expected([](int32_t c) { return c == 0   ? 3
                                        : c == 1 ? 4
                                                 : 1000; }),
        expected([](int32_t) { return 1000; }),
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const RFont& f = bundle.Fonts[i];
        SCOPED_TRACE(f.Name);
        EXPECT_TRUE(f.HasOutlines);
        EXPECT_FALSE(f.HasProgram);
        ASSERT_EQ(f.Glyphs.size(), 257u);
        EXPECT_EQ(f.Advances, rows[i]);
        EXPECT_EQ(f.Glyphs[1].size(), 1u);
        EXPECT_TRUE(f.Glyphs[2].empty());
        EXPECT_TRUE(f.Glyphs[150].empty());
    }
    EXPECT_FALSE(bundle.Fonts[0].HasCMap);
    EXPECT_TRUE(bundle.Fonts[4].HasCMap);
}

// CJK host families by the exact ordering; a descendant without a usable
// program and an unknown ordering ends as a host substitute.
TEST_F(ImportPageFonts, CjkCollectionsGetHostFamilies) {
    const auto cid = [](const std::string& subtype, const std::string& ordering) {
        return "<< /Type /Font /Subtype /" + subtype +
               " /BaseFont /CidFont /CIDSystemInfo << /Registry (Adobe)" + " /Ordering (" + ordering +
               ") /Supplement 0 >>";
    };
    FontPage pdf;
    pdf.fonts = "/Jp " + Type0(pdf, "Identity-H", cid("CIDFontType2", "Japan1")) + " /Low " +
                Type0(pdf, "Identity-H", cid("CIDFontType2", "japan1")) + " /Kr " +
                Type0(pdf, "UniKS-UCS2-H", cid("CIDFontType2", "Korea1"), "FontFile2", "short") +
                " /NoCMap " + Type0(pdf, "NoSuchCMap-H", cid("CIDFontType0", "GB1"), "FontFile3", CidCff(4)) +
                " /Cns " + Type0(pdf, "", cid("CIDFontType0", "CNS1"));
    const RenderBundle bundle = Read(pdf);
    struct Row {
        const char* name;
        const char* family;
        bool host;
        bool cmap;
    };
    const Row rows[] = {
        {"Jp", "MS Gothic", true, false},    {"Low", "Arial", false, false},
        {"Kr", "Malgun Gothic", true, true}, {"NoCMap", "SimSun", true, false},
        {"Cns", "MingLiU", true, false},
    };
    ASSERT_EQ(bundle.Fonts.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const RFont& f = bundle.Fonts[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(f.Name, rows[i].name);
        EXPECT_EQ(f.Family, rows[i].family);
        EXPECT_EQ(f.HostCIDFont, rows[i].host);
        EXPECT_EQ(f.HasCIDToUnicode, rows[i].host);
        EXPECT_EQ(f.CIDToUnicode.loaded, rows[i].host);
        EXPECT_EQ(f.SingleByte, !rows[i].host);
        EXPECT_EQ(f.HasCMap, rows[i].cmap);
    }
}

// Fonts that write vertically carry /DW2 and /W2 in all three composite
// kinds; wide /W2 ranges stay one range each.
TEST_F(ImportPageFonts, VerticalFontsCarryTheirVerticalMetrics) {
    const std::string tt = "<< /Type /Font /Subtype /CIDFontType2";
    const std::string cff = "<< /Type /Font /Subtype /CIDFontType0";
    const std::string jp = "<< /Type /Font /Subtype /CIDFontType2 /CIDSystemInfo << /Ordering (Japan1) >>";
    const std::string metrics =
        " /DW2 [900 -1100] /W2 [1 [-500 250 880 -600 300 870 7] 10 20 -700 350.5 900"
        " 0 9223372036854775807 -1 2 3 -9 -1 4 5 6 70000 [1 2 3] 65534 [1 2 3 4 5 6 7 8 9]]";
    const std::string program = std::string("\0\1\0\0", 4) + std::string(12, '\0');
    FontPage pdf;
    pdf.fonts = "/TT " + Type0(pdf, "Identity-V", tt + metrics, "FontFile2", program) + " /Cff " +
                Type0(pdf, "Identity-V", cff + metrics, "FontFile3", CidCff(4)) + " /Jp " +
                Type0(pdf, "UniJIS-UCS2-V", jp + metrics) + " /Flat " +
                Type0(pdf, "Identity-V", tt + " /DW2 [1 /x]", "FontFile2", program) + " /Horiz " +
                Type0(pdf, "Identity-H", tt + metrics, "FontFile2", program);
    const RenderBundle bundle = Read(pdf);
    ASSERT_EQ(bundle.Fonts.size(), 5u);
    const auto same = [](const RVMetric& a, const RVMetric& b) {
        return a.First == b.First && a.Last == b.Last && a.W1y == b.W1y && a.Vx == b.Vx && a.Vy == b.Vy;
    };
    const std::vector<RVMetric> w2 = {{1, 1, -500, 250, 880},   {2, 2, -600, 300, 870},
                                      {10, 20, -700, 350, 900}, {0, 65535, -1, 2, 3},
                                      {65534, 65534, 1, 2, 3},  {65535, 65535, 4, 5, 6}};
    for (size_t i = 0; i < 3; ++i) {
        const RFont& f = bundle.Fonts[i];
        SCOPED_TRACE(f.Name);
        EXPECT_TRUE(f.Vertical);
        EXPECT_EQ(f.DW2, (std::array<int32_t, 2>{900, -1100}));
        ASSERT_EQ(f.W2.size(), w2.size());
        for (size_t k = 0; k < w2.size(); ++k) EXPECT_TRUE(same(f.W2[k], w2[k])) << k;
    }
    EXPECT_TRUE(bundle.Fonts[1].HasOutlines);
    EXPECT_TRUE(bundle.Fonts[2].HostCIDFont);
    EXPECT_EQ(bundle.Fonts[2].CMap.wMode, 1);
    EXPECT_TRUE(bundle.Fonts[3].Vertical);
    EXPECT_EQ(bundle.Fonts[3].DW2, (std::array<int32_t, 2>{880, -1000}));
    EXPECT_TRUE(bundle.Fonts[3].W2.empty());
    EXPECT_FALSE(bundle.Fonts[4].Vertical);
    EXPECT_TRUE(bundle.Fonts[4].W2.empty());
}

// Damaged programs and oversized arrays decline cleanly to the next step.
TEST_F(ImportPageFonts, DamagedProgramsFallThroughToLaterSteps) {
    const std::string cff = CidCff(100);
    // A program whose table directory points past its end.
    testsupport::SfntBuilder sfnt = testsupport::MinimalFont(3, testsupport::Format12Cmap(3, 10, {{65, 1}}));
    sfnt.tables["name"] = testsupport::NameTable({{1, "Cut Family"}});
    const std::string whole = sfnt.Build();
    const std::string ttCut = whole.substr(0, whole.size() / 2);
    std::string many;
    for (int i = 0; i < 100000; ++i) many += " 500";
    FontPage pdf;
    const std::string cffT = "<< /Type /Font /Subtype /CIDFontType0 /CIDSystemInfo << /Ordering (Korea1) >>";
    const auto simple = [&](const std::string& subtype, const std::string& file, const std::string& dict,
                            const std::string& data) {
        return "<< /Subtype /" + subtype + " /BaseFont /Arial-Bold /FontDescriptor << /" + file + " " +
               pdf.Add(Stream(dict, data)) + " >> >>";
    };
    pdf.fonts = "/T1 " + simple("Type1", "FontFile", "/Length1 9999 /Length2 5", "%!PS-AdobeFont garbage") +
                " /T1c " + simple("Type1", "FontFile3", "", cff.substr(0, cff.size() / 2)) + " /T1g " +
                simple("Type1", "FontFile3", "", std::string(300, '\xff')) + " /TT11 " +
                simple("TrueType", "FontFile2", "", std::string("\0\1\0\0\0\0\0\0\0\0\0", 11)) + " /Cut " +
                Type0(pdf, "Identity-H", cffT, "FontFile3", cff.substr(0, cff.size() - 40)) +
                " /Many << /Subtype /TrueType"
                " /BaseFont /Courier /FirstChar 0 /Widths [" +
                many + "] >>" + " /TTg " + simple("TrueType", "FontFile2", "", std::string(300, '\xff')) +
                " /TTcut " + Type0(pdf, "Identity-V", "<< /Subtype /CIDFontType2", "FontFile2", ttCut);
    const RenderBundle bundle = Read(pdf);
    ASSERT_EQ(bundle.Fonts.size(), 8u);
    // A simple TrueType font whose program does not open is drawn by the
    // host substitute; a composite one's program is handed on whether it
    // parses or not.
    EXPECT_FALSE(bundle.Fonts[6].HasProgram);
    EXPECT_TRUE(bundle.Fonts[6].Program.Empty());
    EXPECT_EQ(bundle.Fonts[6].Family, "Arial");
    EXPECT_TRUE(bundle.Fonts[6].Bold);
    EXPECT_TRUE(bundle.Fonts[7].HasProgram);
    EXPECT_FALSE(bundle.Fonts[7].Program.Empty());
    EXPECT_TRUE(bundle.Fonts[7].Vertical);
    for (size_t i = 0; i < 4; ++i) {
        const RFont& f = bundle.Fonts[i];
        SCOPED_TRACE(f.Name);
        EXPECT_TRUE(f.SingleByte);
        EXPECT_FALSE(f.HasProgram || f.HasOutlines);
        EXPECT_EQ(f.Family, "Arial");
        EXPECT_TRUE(f.Bold);
    }
    EXPECT_EQ(bundle.Fonts[4].Family, "Malgun Gothic");  // the CJK step after the CFF step declined
    EXPECT_EQ(bundle.Fonts[5].Widths.size(), 100000u);
}

// The largest CID-keyed program: one outline slot per 16-bit CID.
TEST_F(ImportPageFonts, CidCffOfSixtyFiveThousandGlyphsFillsEveryCid) {
    FontPage pdf;
    pdf.fonts = "/F " + Type0(pdf, "Identity-H",
                              "<< /Type /Font /Subtype /CIDFontType0 /W [0 9223372036854775807 500]",
                              "FontFile3", CidCff(65535));
    const RenderBundle bundle = Read(pdf);
    ASSERT_EQ(bundle.Fonts.size(), 1u);
    const RFont& f = bundle.Fonts[0];
    EXPECT_TRUE(f.HasOutlines);
    ASSERT_EQ(f.Glyphs.size(), 65535u);
    EXPECT_EQ(f.Advances[65533], 500);
    EXPECT_EQ(f.Glyphs[65533].size(), 1u);
}

// A real file: the page's two Type0 fonts with embedded TrueType
// descendants (qpdf shows /C2_0 and /C2_1, /CIDFontType2 with /FontFile2
// and /CIDToGIDMap /Identity under /Identity-H).
TEST_F(ImportPageFonts, CorpusFileGivesOneRecordPerFont) {
    ZORVA_NEED_CORPUS("podofo/TextExtraction1.pdf");
    const std::filesystem::path path = testsupport::CorpusPath("podofo/TextExtraction1.pdf");
    std::ifstream in(path, std::ios::binary);
    Open(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    RenderBundle bundle;
    AddImportPageFonts(&Doc(), 0, bundle, nullptr, false);
    ASSERT_EQ(bundle.Fonts.size(), 2u);
    EXPECT_EQ(bundle.Fonts[0].Name, "C2_0");
    EXPECT_EQ(bundle.Fonts[1].Name, "C2_1");
    for (const RFont& f : bundle.Fonts) {
        SCOPED_TRACE(f.Name);
        EXPECT_TRUE(f.HasProgram);
        EXPECT_FALSE(f.SingleByte);
        EXPECT_FALSE(f.HasCMap);
        EXPECT_TRUE(f.CIDToGID.empty());
        EXPECT_FALSE(f.Program.Empty());
    }
}

// The document's own fonts that write vertically: their records carry the
// metrics the saved /DW2 and /W2 give, which are the program's vertical
// metrics as fontTools reads them (advances truncated to 1/1000 em, the
// origin at the rounded ascender, half the width across).
class OwnVerticalFonts : public testsupport::WithDoc<testsupport::PageTest> {};

constexpr char kNotoCJK[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr char kIpaGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

using testsupport::FontToolsMetrics;

TEST_F(OwnVerticalFonts, RecordsCarryTheSavedVerticalMetrics) {
    for (const char* file : {kNotoCJK, kIpaGothic, "/usr/bin/python3"})
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "missing " << file;
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path("Fonts"));
    std::filesystem::create_symlink(kIpaGothic, dir.Path("Fonts/msgothic.ttf"));
    std::filesystem::create_symlink(kNotoCJK, dir.Path("Fonts/NotoSansCJK-Regular.ttc"));
    setenv("WINDIR", dir.Path("").c_str(), 1);
    ASSERT_GT(pdfAddFontSearchPathA(pdf, dir.Path("Fonts").c_str()), 0);
    const std::u16string text = u"\u65E5\u672C\u8A9E";
    const auto* units = reinterpret_cast<const uint16_t*>(text.c_str());
    struct Case {
        const char* cmap;
        const char* family;
        const char* program;
        size_t extra;  // glyph 0 joins the used glyphs of a program font
    };
    const Case cases[] = {{"Identity-V", "NotoSansCJK-Regular", kNotoCJK, 1},
                          {"UniJIS-UCS2-V", "MSGothic", kIpaGothic, 0},
                          {"UniJIS-UCS2-H", "MSGothic", kIpaGothic, 0}};
    for (const Case& c : cases) {
        ASSERT_GT(pdfSetCIDFontA(pdf, pdfLoadCMap(pdf, c.cmap), c.family, 0, 1, 24), 0) << c.cmap;
        ASSERT_TRUE(pdfWriteTextW(pdf, units, 100, 700)) << c.cmap;
    }
    unsetenv("WINDIR");
    RenderBundle bundle;
    FillRenderFontsH(Doc(), bundle);
    ASSERT_EQ(bundle.Fonts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const RFont& f = bundle.Fonts[i];
        SCOPED_TRACE(c.cmap);
        if (std::string(c.cmap).back() == 'H') {
            EXPECT_FALSE(f.Vertical);
            EXPECT_TRUE(f.W2.empty());
            continue;
        }
        const testsupport::FontToolsFaceMetrics m = FontToolsMetrics(c.program, text);
        ASSERT_GT(m.unitsPerEm, 0);
        ASSERT_EQ(m.advanceHeights.size(), text.size());
        EXPECT_TRUE(f.Vertical);
        const auto vy = static_cast<int32_t>(std::lround(m.ascender * 1000.0 / m.unitsPerEm));
        EXPECT_EQ(f.DW2, (std::array<int32_t, 2>{vy, -1000}));
        EXPECT_EQ(f.W2.size(), text.size() + c.extra);
        for (size_t i = 0; i < text.size(); ++i) {
            const long h = m.advanceHeights[i], w = m.advanceWidths[i];
            const auto w1y = static_cast<int32_t>(-(h * 1000 / m.unitsPerEm));
            const auto vx = static_cast<int32_t>(w * 1000 / m.unitsPerEm / 2);
            EXPECT_TRUE(std::any_of(f.W2.begin(), f.W2.end(),
                                    [&](const RVMetric& r) {
                                        return r.First == r.Last && r.W1y == w1y && r.Vx == vx && r.Vy == vy;
                                    }))
                << h << " " << w;
        }
    }
}

}  // namespace
