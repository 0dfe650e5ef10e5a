// The named constants of the public header drive the exports the way their
// comments say; independent readers judge the written files.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::RunTool;
using testsupport::Start;
using testsupport::TempDir;

// Closes the document of h into path and checks that qpdf accepts it.
void SaveChecked(void* h, const std::string& path) {
    ASSERT_EQ(pdfOpenOutputFileA(h, path.c_str()), -1);
    ASSERT_EQ(pdfCloseFile(h), -1) << (pdfGetErrorMessage(h) ? pdfGetErrorMessage(h) : "");
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

std::string PdfInfo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"pdfinfo"};
    argv.insert(argv.end(), args.begin(), args.end());
    const testsupport::ToolResult r = RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

TEST(PublicConstants, InformationKeysReachTheirEntries) {
    struct Case {
        int32_t key;
        const char* field;  // as pdfinfo labels it
        const char* value;
    };
    const Case cases[] = {
        {ZORVA_INFO_TITLE, "Title", "The title"},       {ZORVA_INFO_AUTHOR, "Author", "An author"},
        {ZORVA_INFO_SUBJECT, "Subject", "A subject"},   {ZORVA_INFO_KEYWORDS, "Keywords", "two words"},
        {ZORVA_INFO_CREATOR, "Creator", "A creator"},   {ZORVA_INFO_PRODUCER, "Producer", "A producer"},
    };
    TempDir dir;
    PdfHandle doc;
    for (const Case& c : cases) ASSERT_EQ(pdfSetDocInfoA(doc.h, c.key, c.value), -1) << c.field;
    ASSERT_EQ(pdfAppend(doc.h), -1);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    SaveChecked(doc.h, dir.Path("info.pdf"));
    const std::string info = PdfInfo({dir.Path("info.pdf")});
    for (const Case& c : cases)
        EXPECT_TRUE(std::regex_search(info, std::regex(std::string("(^|\n)") + c.field + ": +" + c.value + "\n")))
            << c.field << " in\n" << info;
}

TEST(PublicConstants, PageFormatsGiveTheirSizes) {
    struct Case {
        int32_t format;
        const char* size;  // width x height in points, as pdfinfo prints them
    };
    const Case cases[] = {
        {ZORVA_PAGE_A4, "595.28 x 841.89"},  {ZORVA_PAGE_LETTER, "612 x 792"},
        {ZORVA_PAGE_LEGAL, "612 x 1008"},    {ZORVA_PAGE_A0, "2383.94 x 3370.39"},
        {ZORVA_PAGE_A10, "73.7 x 104.88"},   {ZORVA_PAGE_DL, "311.81 x 623.62"},
        {ZORVA_PAGE_B5, "498.9 x 708.66"},   {ZORVA_PAGE_148X210_MM, "419.53 x 595.28"},
    };
    TempDir dir;
    PdfHandle doc;
    for (const Case& c : cases) {
        ASSERT_EQ(pdfSetPageFormat(doc.h, c.format), -1) << c.size;
        ASSERT_EQ(pdfAppend(doc.h), -1);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
    }
    SaveChecked(doc.h, dir.Path("formats.pdf"));
    const int n = static_cast<int>(std::size(cases));
    const std::string info = PdfInfo({"-f", "1", "-l", std::to_string(n), dir.Path("formats.pdf")});
    for (int i = 0; i < n; ++i) {
        const std::regex line("Page +" + std::to_string(i + 1) + " size: +" + cases[i].size + " pts");
        EXPECT_TRUE(std::regex_search(info, line)) << cases[i].size << " in\n" << info;
    }
}

// Each box code sets the box pdfinfo reports under that name.
TEST(PublicConstants, BoxCodesNameTheirBoxes) {
    struct Case {
        int32_t box;
        const char* name;  // as pdfinfo -box labels it
        double x1, y1, x2, y2;
        const char* shown;
    };
    const Case cases[] = {
        {ZORVA_BOX_CROP, "CropBox", 10, 20, 400, 500, "10.00 +20.00 +400.00 +500.00"},
        {ZORVA_BOX_BLEED, "BleedBox", 5, 6, 410, 510, "5.00 +6.00 +410.00 +510.00"},
        {ZORVA_BOX_TRIM, "TrimBox", 12, 22, 398, 498, "12.00 +22.00 +398.00 +498.00"},
        {ZORVA_BOX_ART, "ArtBox", 30, 40, 300, 400, "30.00 +40.00 +300.00 +400.00"},
        {ZORVA_BOX_MEDIA, "MediaBox", 0, 0, 420, 520, "0.00 +0.00 +420.00 +520.00"},
    };
    TempDir dir;
    PdfHandle doc(Start::kPage);
    for (const Case& c : cases) ASSERT_EQ(pdfSetBBox(doc.h, c.box, c.x1, c.y1, c.x2, c.y2), -1) << c.name;
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    SaveChecked(doc.h, dir.Path("boxes.pdf"));
    const std::string info = PdfInfo({"-box", dir.Path("boxes.pdf")});
    for (const Case& c : cases)
        EXPECT_TRUE(std::regex_search(info, std::regex(std::string(c.name) + ": +" + c.shown)))
            << c.name << " in\n" << info;
}

// The XMP packet claims the part and level, and the header the version.
TEST(PublicConstants, ConformanceCodesClaimTheirPart) {
    struct Case {
        bool viaVersion;  // pdfSetPDFVersion, else pdfCheckConformance
        int32_t code;
        const char* part;
        const char* level;  // empty: no conformance letter
        const char* version;
    };
    const Case cases[] = {
        {true, ZORVA_PDFV_PDFA_1B, "1", "B", "1.4"},    {true, ZORVA_PDFV_PDFA_2B, "2", "B", "1.7"},
        {true, ZORVA_PDFV_PDFA_3U, "3", "U", "1.7"},    {true, ZORVA_PDFV_PDFA_4F, "4", "F", "2.0"},
        {false, ZORVA_CT_PDFA_2U, "2", "U", "1.7"},     {false, ZORVA_CT_PDFA_3A, "3", "A", "1.7"},
        {false, ZORVA_CT_PDFA_4, "4", "", "2.0"},       {false, ZORVA_CT_PDFA_1A, "1", "A", "1.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.viaVersion ? "version code " : "target ") + std::to_string(c.code));
        TempDir dir;
        PdfHandle doc;
        if (c.viaVersion)
            ASSERT_EQ(pdfSetPDFVersion(doc.h, c.code), -1);
        else
            ASSERT_EQ(pdfCheckConformance(doc.h, static_cast<uint32_t>(c.code), 0, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(pdfAppend(doc.h), -1);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        SaveChecked(doc.h, dir.Path("claim.pdf"));
        const std::string meta = PdfInfo({"-meta", dir.Path("claim.pdf")});
        auto claims = [&](const std::string& key, const std::string& value) {
            return std::regex_search(meta, std::regex("pdfaid:" + key + "(>|=\")" + value + "[<\"]"));
        };
        EXPECT_TRUE(claims("part", c.part)) << meta;
        if (*c.level)
            EXPECT_TRUE(claims("conformance", c.level)) << meta;
        else
            EXPECT_EQ(meta.find("pdfaid:conformance"), std::string::npos) << meta;
        const std::string info = PdfInfo({dir.Path("claim.pdf")});
        EXPECT_TRUE(std::regex_search(info, std::regex(std::string("PDF version: +") + c.version + "\n"))) << info;
    }
}

TEST(PublicConstants, RefusedConformanceCodes) {
    PdfHandle doc;
    EXPECT_EQ(pdfSetPDFVersion(doc.h, ZORVA_PDFV_2_0 + 1), 0);
    EXPECT_EQ(pdfSetPDFVersion(doc.h, ZORVA_PDFV_PDFA_4F + 1), 0);
    EXPECT_EQ(pdfCheckConformance(doc.h, 1, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(pdfCheckConformance(doc.h, ZORVA_CT_PDFUA_1 + 1, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(pdfSetPDFVersion(doc.h, ZORVA_PDFV_1_6), -1);
    EXPECT_EQ(pdfGetPDFVersion(doc.h), ZORVA_PDFV_1_6);
}

// Each mode lets through exactly the category of its bit, flagged with the
// class bit of that category.
TEST(PublicConstants, ErrorModesFilterByCategory) {
    struct Case {
        int32_t mode;
        bool stateKept, argumentKept;
    };
    const Case cases[] = {
        {ZORVA_ERRMODE_ALL, true, true},
        {ZORVA_ERRMODE_STATE, true, false},
        {ZORVA_ERRMODE_ARGUMENT, false, true},
        {ZORVA_ERRMODE_STATE | ZORVA_ERRMODE_ARGUMENT, true, true},
        {ZORVA_ERRMODE_FONT | ZORVA_ERRMODE_FILE | ZORVA_ERRMODE_FONT_FILE, false, false},
        {ZORVA_ERRMODE_OFF, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PdfHandle doc(Start::kPage);
        ASSERT_EQ(pdfSetErrorMode(doc.h, c.mode), -1);
        EXPECT_EQ(pdfGetErrorMode(doc.h), c.mode);
        pdfClearErrorLog(doc.h);
        EXPECT_EQ(pdfEditPage(doc.h, 1), 0);         // state: a page is open
        EXPECT_EQ(pdfSetLineWidth(doc.h, -1.0), 0);  // argument: a negative width
        struct Expected {
            int32_t code, flags;
        };
        std::vector<Expected> expected;
        if (c.stateKept) expected.push_back({ZORVA_ERR_OPEN_PAGE, ZORVA_ERRFLAG_STATE});
        if (c.argumentKept) expected.push_back({ZORVA_ERR_INVALID_VALUE, ZORVA_ERRFLAG_ARGUMENT});
        ASSERT_EQ(pdfGetErrLogMessageCount(doc.h), static_cast<int32_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            ZorvaErrLogRecord record{};
            ASSERT_EQ(pdfGetErrLogMessage(doc.h, static_cast<int32_t>(i), &record), -1);
            EXPECT_EQ(record.errCode, expected[i].code) << record.message;
            EXPECT_EQ(record.errFlags, expected[i].flags) << record.message;
        }
    }
}

TEST(PublicConstants, FontStylesSelectTheirFaces) {
    struct Case {
        int32_t style;
        const char* font;  // as pdffonts names it
    };
    const Case cases[] = {
        {0, "Helvetica"},
        {ZORVA_FS_BOLD, "Helvetica-Bold"},
        {ZORVA_FS_ITALIC, "Helvetica-Oblique"},
        {ZORVA_FS_WEIGHT(700) | ZORVA_FS_ITALIC | ZORVA_FS_UNDERLINE, "Helvetica-BoldOblique"},
        {ZORVA_FS_WEIGHT(400) | ZORVA_FS_BOLD, "Helvetica"},  // a weight below 600 overrules the bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        TempDir dir;
        PdfHandle doc(Start::kPage);
        ASSERT_GE(pdfSetFontA(doc.h, "Helvetica", c.style, 0, 12), 1);
        ASSERT_EQ(pdfWriteTextA(doc.h, "Face", 50, 700), -1);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        SaveChecked(doc.h, dir.Path("face.pdf"));
        const std::vector<testsupport::FontRow> fonts = testsupport::PdfFonts(dir.Path("face.pdf"));
        ASSERT_EQ(fonts.size(), 1u);
        EXPECT_EQ(fonts[0].name, c.font);
    }
}

// Painting and page coordinates, judged by a rendering: a 100-point square
// at the page's lower or upper edge, filled or only stroked.
TEST(PublicConstants, FillModesAndPageCoordinates) {
    struct Case {
        int32_t coords, fillMode;
        bool topInked, bottomInked;  // at the centre of a square drawn at y 0
    };
    const Case cases[] = {
        {ZORVA_COORDS_BOTTOM_UP, ZORVA_FILL, false, true},
        {ZORVA_COORDS_TOP_DOWN, ZORVA_FILL, true, false},
        {ZORVA_COORDS_TOP_DOWN, ZORVA_STROKE, false, false},
        {ZORVA_COORDS_TOP_DOWN, ZORVA_CLOSE_FILL_STROKE, true, false},
        {ZORVA_COORDS_BOTTOM_UP, ZORVA_NO_PAINT, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coords) + " " + std::to_string(c.fillMode));
        TempDir dir;
        PdfHandle doc(Start::kPage);
        ASSERT_EQ(pdfSetPageCoords(doc.h, c.coords), -1);
        ASSERT_EQ(pdfSetColorSpace(doc.h, ZORVA_CS_DEVICE_RGB), -1);
        ASSERT_EQ(pdfSetFillColor(doc.h, 0x0000FF), -1);  // red
        ASSERT_EQ(pdfRectangle(doc.h, c.fillMode, 0, 0, 100, 100), -1);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        SaveChecked(doc.h, dir.Path("paint.pdf"));
        int width = 0, height = 0;
        std::vector<testsupport::Rgb> pixels;
        ASSERT_TRUE(testsupport::RenderPage(dir.Path("paint.pdf"), 1, 36, width, height, pixels));
        // 36 dpi: half a point per pixel; the square's centre is 25 pixels in.
        auto inked = [&](int y) { return pixels[static_cast<size_t>(y) * width + 25].g < 128; };
        EXPECT_EQ(inked(25), c.topInked);
        EXPECT_EQ(inked(height - 26), c.bottomInked);
    }
}

// The catalog entries the viewer constants write, read back by mutool.
TEST(PublicConstants, ViewerSettingsReachTheCatalog) {
    TempDir dir;
    PdfHandle doc;
    ASSERT_EQ(pdfSetPageLayout(doc.h, ZORVA_LAYOUT_TWO_COLUMN_LEFT), -1);
    ASSERT_EQ(pdfSetPageMode(doc.h, ZORVA_MODE_USE_OUTLINES), -1);
    ASSERT_EQ(pdfSetViewerPreferences(doc.h, ZORVA_VIEWER_HIDE_TOOLBAR | ZORVA_VIEWER_DISPLAY_DOC_TITLE), -1);
    ASSERT_EQ(pdfAppend(doc.h), -1);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    SaveChecked(doc.h, dir.Path("viewer.pdf"));
    const testsupport::ToolResult root = RunTool({"mutool", "show", dir.Path("viewer.pdf"), "trailer/Root"});
    ASSERT_EQ(root.status, 0) << root.output;
    EXPECT_TRUE(std::regex_search(root.output, std::regex("/PageLayout\\s*/TwoColumnLeft"))) << root.output;
    EXPECT_TRUE(std::regex_search(root.output, std::regex("/PageMode\\s*/UseOutlines"))) << root.output;
    const testsupport::ToolResult prefs =
        RunTool({"mutool", "show", dir.Path("viewer.pdf"), "trailer/Root/ViewerPreferences"});
    ASSERT_EQ(prefs.status, 0) << prefs.output;
    EXPECT_TRUE(std::regex_search(prefs.output, std::regex("/HideToolbar\\s+true"))) << prefs.output;
    EXPECT_TRUE(std::regex_search(prefs.output, std::regex("/DisplayDocTitle\\s+true"))) << prefs.output;
    EXPECT_EQ(prefs.output.find("/HideMenubar"), std::string::npos) << prefs.output;
}

}  // namespace
