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
    // Callers must have ended their page before this. A fatal failure here leaves only this helper
    // and not the calling test, which then goes on.
    ASSERT_EQ(pdfOpenOutputFileA(h, path.c_str()), -1);
    // The message can be null, and streaming a null char pointer is undefined, hence the
    // replacement by an empty text.
    ASSERT_EQ(pdfCloseFile(h), -1) << (pdfGetErrorMessage(h) ? pdfGetErrorMessage(h) : "");
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

// Puts the program name in front of the arguments. A bad exit status is recorded without stopping,
// because the function has to return a text; the caller's search then fails on whatever was
// printed.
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
    // Each value differs from the others, so a key that reached the wrong entry would show.
    const Case cases[] = {
        {ZORVA_INFO_TITLE, "Title", "The title"},     {ZORVA_INFO_AUTHOR, "Author", "An author"},
        {ZORVA_INFO_SUBJECT, "Subject", "A subject"}, {ZORVA_INFO_KEYWORDS, "Keywords", "two words"},
        {ZORVA_INFO_CREATOR, "Creator", "A creator"}, {ZORVA_INFO_PRODUCER, "Producer", "A producer"},
    };
    TempDir dir;
    PdfHandle doc;
    for (const Case& c : cases) ASSERT_EQ(pdfSetDocInfoA(doc.h, c.key, c.value), -1) << c.field;
    ASSERT_EQ(pdfAppend(doc.h), -1);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    SaveChecked(doc.h, dir.Path("info.pdf"));
    const std::string info = PdfInfo({dir.Path("info.pdf")});
    // The label must stand at the start of a line and the value must reach its end, so neither a
    // longer label nor a longer value can match by accident.
    for (const Case& c : cases)
        EXPECT_TRUE(
            std::regex_search(info, std::regex(std::string("(^|\n)") + c.field + ": +" + c.value + "\n")))
            << c.field << " in\n"
            << info;
}

TEST(PublicConstants, PageFormatsGiveTheirSizes) {
    struct Case {
        int32_t format;
        const char* size;  // width x height in points, as pdfinfo prints them
    };
    const Case cases[] = {
        {ZORVA_PAGE_A4, "595.28 x 841.89"}, {ZORVA_PAGE_LETTER, "612 x 792"},
        {ZORVA_PAGE_LEGAL, "612 x 1008"},   {ZORVA_PAGE_A0, "2383.94 x 3370.39"},
        {ZORVA_PAGE_A10, "73.7 x 104.88"},  {ZORVA_PAGE_DL, "311.81 x 623.62"},
        {ZORVA_PAGE_B5, "498.9 x 708.66"},  {ZORVA_PAGE_148X210_MM, "419.53 x 595.28"},
    };
    TempDir dir;
    PdfHandle doc;
    // The format is set before each pdfAppend, so every page takes its own size and page i + 1
    // belongs to cases[i].
    for (const Case& c : cases) {
        ASSERT_EQ(pdfSetPageFormat(doc.h, c.format), -1) << c.size;
        ASSERT_EQ(pdfAppend(doc.h), -1);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
    }
    SaveChecked(doc.h, dir.Path("formats.pdf"));
    const int n = static_cast<int>(std::size(cases));
    // With a page range pdfinfo prints a size line for each page with its number; without one it
    // gives a single size, which could not be matched to the cases.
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
    // All boxes have different corners, so a swapped code is noticed. The media box, 420 by 520,
    // encloses the others, the widest of which ends at 410 and 510. The shown texts are regex
    // pieces in which " +" takes up the column padding.
    const Case cases[] = {
        {ZORVA_BOX_CROP, "CropBox", 10, 20, 400, 500, "10.00 +20.00 +400.00 +500.00"},
        {ZORVA_BOX_BLEED, "BleedBox", 5, 6, 410, 510, "5.00 +6.00 +410.00 +510.00"},
        {ZORVA_BOX_TRIM, "TrimBox", 12, 22, 398, 498, "12.00 +22.00 +398.00 +498.00"},
        {ZORVA_BOX_ART, "ArtBox", 30, 40, 300, 400, "30.00 +40.00 +300.00 +400.00"},
        {ZORVA_BOX_MEDIA, "MediaBox", 0, 0, 420, 520, "0.00 +0.00 +420.00 +520.00"},
    };
    TempDir dir;
    PdfHandle doc(Start::kPage);
    // The boxes are set while the page is still open, before pdfEndPage.
    for (const Case& c : cases) ASSERT_EQ(pdfSetBBox(doc.h, c.box, c.x1, c.y1, c.x2, c.y2), -1) << c.name;
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    SaveChecked(doc.h, dir.Path("boxes.pdf"));
    const std::string info = PdfInfo({"-box", dir.Path("boxes.pdf")});
    for (const Case& c : cases)
        EXPECT_TRUE(std::regex_search(info, std::regex(std::string(c.name) + ": +" + c.shown)))
            << c.name << " in\n"
            << info;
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
    // The two routes use separate code families: the first rows go through the version setter, the
    // others through the conformance check. Each reaches parts with different header versions, 1.4
    // for part 1, 1.7 for parts 2 and 3, and 2.0 for part 4.
    const Case cases[] = {
        {true, ZORVA_PDFV_PDFA_1B, "1", "B", "1.4"}, {true, ZORVA_PDFV_PDFA_2B, "2", "B", "1.7"},
        {true, ZORVA_PDFV_PDFA_3U, "3", "U", "1.7"}, {true, ZORVA_PDFV_PDFA_4F, "4", "F", "2.0"},
        {false, ZORVA_CT_PDFA_2U, "2", "U", "1.7"},  {false, ZORVA_CT_PDFA_3A, "3", "A", "1.7"},
        {false, ZORVA_CT_PDFA_4, "4", "", "2.0"},    {false, ZORVA_CT_PDFA_1A, "1", "A", "1.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.viaVersion ? "version code " : "target ") + std::to_string(c.code));
        TempDir dir;
        PdfHandle doc;
        // The success values differ: the setter answers -1, while the conformance check answers 0.
        // The choice is made before the first page is added.
        if (c.viaVersion)
            ASSERT_EQ(pdfSetPDFVersion(doc.h, c.code), -1);
        else
            ASSERT_EQ(pdfCheckConformance(doc.h, static_cast<uint32_t>(c.code), 0, nullptr, nullptr, nullptr),
                      0);
        ASSERT_EQ(pdfAppend(doc.h), -1);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        SaveChecked(doc.h, dir.Path("claim.pdf"));
        const std::string meta = PdfInfo({"-meta", dir.Path("claim.pdf")});
        // XMP may write a property as an element or as an attribute, so both pdfaid:part>2< and
        // pdfaid:part="2" count. The closing character keeps a longer value from matching.
        auto claims = [&](const std::string& key, const std::string& value) {
            return std::regex_search(meta, std::regex("pdfaid:" + key + "(>|=\")" + value + "[<\"]"));
        };
        EXPECT_TRUE(claims("part", c.part)) << meta;
        // Plain PDF/A-4 has no conformance letter, so there the entry must be missing altogether,
        // not just empty.
        if (*c.level)
            EXPECT_TRUE(claims("conformance", c.level)) << meta;
        else
            EXPECT_EQ(meta.find("pdfaid:conformance"), std::string::npos) << meta;
        const std::string info = PdfInfo({dir.Path("claim.pdf")});
        EXPECT_TRUE(std::regex_search(info, std::regex(std::string("PDF version: +") + c.version + "\n")))
            << info;
    }
}

TEST(PublicConstants, RefusedConformanceCodes) {
    PdfHandle doc;
    // One past the last code of each group, the plain versions and the PDF/A ones, must be
    // refused.
    EXPECT_EQ(pdfSetPDFVersion(doc.h, ZORVA_PDFV_2_0 + 1), 0);
    EXPECT_EQ(pdfSetPDFVersion(doc.h, ZORVA_PDFV_PDFA_4F + 1), 0);
    // Here -1 means refusal, the opposite of pdfSetPDFVersion, where 0 refuses and -1 accepts.
    EXPECT_EQ(pdfCheckConformance(doc.h, 1, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(pdfCheckConformance(doc.h, ZORVA_CT_PDFUA_1 + 1, 0, nullptr, nullptr, nullptr), -1);
    // After all the refusals the document still takes a valid version, and the getter gives back
    // that code.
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
    // The font and file modes are the counter-check: they are switched on, yet neither of the two
    // errors belongs to them, so nothing may be logged.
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
        // Empties the log before the two provoked errors, so that the count below covers just
        // those.
        pdfClearErrorLog(doc.h);
        EXPECT_EQ(pdfEditPage(doc.h, 1), 0);         // state: a page is open
        EXPECT_EQ(pdfSetLineWidth(doc.h, -1.0), 0);  // argument: a negative width
        struct Expected {
            int32_t code, flags;
        };
        // Built in the order in which the errors are provoked, state before argument, because the
        // log is read by index. With ZORVA_ERRMODE_ARGUMENT alone the list holds one entry, and
        // the argument error must sit at index 0.
        std::vector<Expected> expected;
        if (c.stateKept) expected.push_back({ZORVA_ERR_OPEN_PAGE, ZORVA_ERRFLAG_STATE});
        if (c.argumentKept) expected.push_back({ZORVA_ERR_INVALID_VALUE, ZORVA_ERRFLAG_ARGUMENT});
        // Fatal on purpose: with a different count the entries read below would not line up with
        // the expected ones.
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
    // The weight can come from the bold bit or as a number. Underline is added in one row to show
    // that it does not change the face.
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
        // The call returns a font handle, so success is any value from 1 up and not -1.
        ASSERT_GE(pdfSetFontA(doc.h, "Helvetica", c.style, 0, 12), 1);
        // Text is written with the font so that the page really uses it; pdffonts must then list
        // exactly one font.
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
    // The square always starts at y 0, so the coordinate mode decides whether it lands at the top
    // or the bottom. Stroking alone leaves the centre empty, and so does no painting at all;
    // closing, filling and stroking inks it like a plain fill.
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
        // Red sits in the lowest byte of the colour value, so 0x0000FF is pure red.
        ASSERT_EQ(pdfSetFillColor(doc.h, 0x0000FF), -1);  // red
        ASSERT_EQ(pdfRectangle(doc.h, c.fillMode, 0, 0, 100, 100), -1);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        SaveChecked(doc.h, dir.Path("paint.pdf"));
        int width = 0, height = 0;
        std::vector<testsupport::Rgb> pixels;
        // At 36 dpi the 100-point square covers 50 pixels, which puts its centre 25 pixels from
        // each of its edges.
        ASSERT_TRUE(testsupport::RenderPage(dir.Path("paint.pdf"), 1, 36, width, height, pixels));
        // 36 dpi: half a point per pixel; the square's centre is 25 pixels in.
        auto inked = [&](int y) { return pixels[static_cast<size_t>(y) * width + 25].g < 128; };
        EXPECT_EQ(inked(25), c.topInked);
        // The last row is height - 1, so height - 26 lies 25 rows above it and mirrors the row
        // tested at the top.
        EXPECT_EQ(inked(height - 26), c.bottomInked);
    }
}

// The catalog entries the viewer constants write, read back by mutool.
TEST(PublicConstants, ViewerSettingsReachTheCatalog) {
    TempDir dir;
    PdfHandle doc;
    ASSERT_EQ(pdfSetPageLayout(doc.h, ZORVA_LAYOUT_TWO_COLUMN_LEFT), -1);
    ASSERT_EQ(pdfSetPageMode(doc.h, ZORVA_MODE_USE_OUTLINES), -1);
    // Two bits in one call; each must become its own entry.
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
    // A preference that was not asked for must not be written at all.
    EXPECT_EQ(prefs.output.find("/HideMenubar"), std::string::npos) << prefs.output;
}

// Every watermark property id has its number and is taken by the setter of
// its kind, and by no other.
TEST(PublicConstants, WatermarkIdsReachTheirSetters) {
    enum Kind { kInt, kDbl, kClr, kStr };
    struct Case {
        int32_t id, number;
        Kind kind;
    };
    // The numbers are written out again so that a renumbered constant fails here, since hosts may
    // have compiled the old value in. The ids run in groups with gaps between them, for instance
    // 31 and then 40. The reserved ids 2 and 24 are not refused: the integer setter takes them.
    const Case cases[] = {
        {ZORVA_WMK_ENABLED, 1, kInt},
        {ZORVA_WMK_RESERVED2, 2, kInt},
        {ZORVA_WMK_POSITION, 3, kInt},
        {ZORVA_WMK_FIT_MODE, 4, kInt},
        {ZORVA_WMK_ROTATE_WITH_PAGE, 5, kInt},
        {ZORVA_WMK_BLEND_MODE, 6, kInt},
        {ZORVA_WMK_OFFSET_X, 7, kDbl},
        {ZORVA_WMK_OFFSET_Y, 8, kDbl},
        {ZORVA_WMK_ANGLE, 9, kDbl},
        {ZORVA_WMK_OPACITY, 10, kDbl},
        {ZORVA_WMK_TEXT_OPACITY, 11, kDbl},
        {ZORVA_WMK_OUTLINE_OPACITY, 12, kDbl},
        {ZORVA_WMK_SCALE, 13, kDbl},
        {ZORVA_WMK_MARGIN, 14, kDbl},
        {ZORVA_WMK_TEXT, 20, kStr},
        {ZORVA_WMK_TEXT_FONT, 21, kStr},
        {ZORVA_WMK_TEXT_STYLE, 22, kInt},
        {ZORVA_WMK_EMBED_FONT, 23, kInt},
        {ZORVA_WMK_RESERVED24, 24, kInt},
        {ZORVA_WMK_TEXT_ALIGN, 25, kInt},
        {ZORVA_WMK_DRAW_TEXT, 26, kInt},
        {ZORVA_WMK_TEXT_SIZE, 27, kDbl},
        {ZORVA_WMK_CHAR_SPACING, 28, kDbl},
        {ZORVA_WMK_WORD_SPACING, 29, kDbl},
        {ZORVA_WMK_LINE_SPACING, 30, kDbl},
        {ZORVA_WMK_TEXT_COLOR, 31, kClr},
        {ZORVA_WMK_OUTLINE, 40, kInt},
        {ZORVA_WMK_OUTLINE_CAP, 41, kInt},
        {ZORVA_WMK_OUTLINE_JOIN, 42, kInt},
        {ZORVA_WMK_OUTLINE_WIDTH, 43, kDbl},
        {ZORVA_WMK_OUTLINE_MITER, 44, kDbl},
        {ZORVA_WMK_OUTLINE_COLOR, 45, kClr},
        {ZORVA_WMK_OUTLINE_DASH, 46, kStr},
        {ZORVA_WMK_SHADOW, 60, kInt},
        {ZORVA_WMK_SHADOW_ANGLE, 61, kDbl},
        {ZORVA_WMK_SHADOW_DISTANCE, 62, kDbl},
        {ZORVA_WMK_SHADOW_OPACITY, 63, kDbl},
        {ZORVA_WMK_SHADOW_SPREAD, 64, kDbl},
        {ZORVA_WMK_SHADOW_COLOR, 65, kClr},
        {ZORVA_WMK_FRAME_SHAPE, 80, kInt},
        {ZORVA_WMK_FRAME_FILL, 81, kInt},
        {ZORVA_WMK_FRAME_BORDER, 82, kInt},
        {ZORVA_WMK_FRAME_WIDTH, 83, kDbl},
        {ZORVA_WMK_FRAME_HEIGHT, 84, kDbl},
        {ZORVA_WMK_FRAME_BORDER_WIDTH, 85, kDbl},
        {ZORVA_WMK_FRAME_RADIUS, 86, kDbl},
        {ZORVA_WMK_FRAME_PADDING, 87, kDbl},
        {ZORVA_WMK_FRAME_OPACITY, 88, kDbl},
        {ZORVA_WMK_FRAME_FILL_COLOR, 89, kClr},
        {ZORVA_WMK_FRAME_BORDER_COLOR, 90, kClr},
        {ZORVA_WMK_TILE_MODE, 100, kInt},
        {ZORVA_WMK_TILE_MAX_COUNT, 101, kInt},
        {ZORVA_WMK_TILE_DX, 102, kDbl},
        {ZORVA_WMK_TILE_DY, 103, kDbl},
        {ZORVA_WMK_TILE_OFFSET_X, 104, kDbl},
        {ZORVA_WMK_TILE_OFFSET_Y, 105, kDbl},
        {ZORVA_WMK_FIRST_PAGE, 120, kInt},
        {ZORVA_WMK_LAST_PAGE, 121, kInt},
        {ZORVA_WMK_PAGE_PARITY, 122, kInt},
        {ZORVA_WMK_PAGE_RANGE, 123, kStr},
    };
    // One document serves all ids. Only the return values matter here, so values left from earlier
    // rounds do no harm and no page is needed.
    PdfHandle doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.id, c.number);
        // 1 passes every integer and real check; "1" every text check.
        EXPECT_EQ(pdfSetWatermarkIntProperty(doc.h, c.id, 1), c.kind == kInt ? 1 : 0);
        EXPECT_EQ(pdfSetWatermarkDblProperty(doc.h, c.id, 1), c.kind == kDbl ? 1 : 0);
        EXPECT_EQ(pdfSetWatermarkClrProperty(doc.h, c.id, ZORVA_CS_DEVICE_RGB, 0), c.kind == kClr ? 1 : 0);
        EXPECT_EQ(pdfSetWatermarkStrPropertyA(doc.h, c.id, "1"), c.kind == kStr ? 1 : 0);
    }
}

// The key-length codes pick the cipher qpdf reports, and the restriction
// bits withhold the rights it lists.
TEST(PublicConstants, KeyLengthCodesAndRestrictionsReachTheEncryption) {
    struct Case {
        int32_t keyLen, number;
        const char* revision;  // as qpdf --show-encryption prints it
    };
    // The revision alone does not tell all codes apart: 1 and 2 both give R = 3, and 4 and 5 both
    // give R = 6. The separate check of the number covers that.
    const Case cases[] = {
        {ZORVA_KEYLEN_RC4_40, 0, "R = 2"},     {ZORVA_KEYLEN_RC4_128, 1, "R = 3"},
        {ZORVA_KEYLEN_RC4_128_EX, 2, "R = 3"}, {ZORVA_KEYLEN_AES_128, 3, "R = 4"},
        {ZORVA_KEYLEN_AES_256, 4, "R = 6"},    {ZORVA_KEYLEN_AES_256_EX, 5, "R = 6"},
    };
    // Printing and copying are withheld, 4 + 16 = 20; the checks below expect exactly these two to
    // be denied while annotating stays allowed.
    const int32_t restricted = ZORVA_RESTRICT_PRINT | ZORVA_RESTRICT_COPY;
    EXPECT_EQ(ZORVA_RESTRICT_PRINT, 4);
    EXPECT_EQ(ZORVA_RESTRICT_MODIFY, 8);
    EXPECT_EQ(ZORVA_RESTRICT_COPY, 16);
    EXPECT_EQ(ZORVA_RESTRICT_ANNOTATE, 32);
    EXPECT_EQ(ZORVA_RESTRICT_FILL_FORMS, 256);
    EXPECT_EQ(ZORVA_RESTRICT_ACCESSIBILITY, 512);
    EXPECT_EQ(ZORVA_RESTRICT_ASSEMBLE, 1024);
    EXPECT_EQ(ZORVA_RESTRICT_HIGH_QUALITY_PRINT, 2048);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.keyLen, c.number);
        TempDir dir;
        const std::string path = dir.Path("encrypted.pdf");
        PdfHandle doc(Start::kPage);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        // This call writes the file itself, so SaveChecked is not used, and it reports success as
        // 1. The page must be ended first.
        ASSERT_EQ(pdfEncryptPDFA(doc.h, path.c_str(), "user", "owner", c.keyLen, restricted), 1);
        // The file is opened with the user password, whose holder the restrictions apply to.
        const testsupport::ToolResult shown = RunTool({"qpdf", "--show-encryption", "--password=user", path});
        ASSERT_EQ(shown.status, 0) << shown.output;
        EXPECT_NE(shown.output.find(c.revision), std::string::npos) << shown.output;
        EXPECT_NE(shown.output.find("print low resolution: not allowed"), std::string::npos) << shown.output;
        EXPECT_NE(shown.output.find("extract for any purpose: not allowed"), std::string::npos)
            << shown.output;
        // The counter-check: a right that was not restricted must still be listed as allowed.
        EXPECT_NE(shown.output.find("modify annotations: allowed"), std::string::npos) << shown.output;
    }
}

// Header and footer flags: odd pages only stamps pages 1 and 3; a query
// of the kept settings answers 64.
TEST(PublicConstants, HeaderFooterFlagsAndPositions) {
    EXPECT_EQ(ZORVA_HF_EVEN_PAGES, 1);
    EXPECT_EQ(ZORVA_HF_ODD_PAGES, 2);
    EXPECT_EQ(ZORVA_HF_ANSI_TEXTS, 8);
    EXPECT_EQ(ZORVA_HF_REQUIRE_BATES, 32);
    EXPECT_EQ(ZORVA_HF_ACCEPT_ANY, 64);
    EXPECT_EQ(ZORVA_HF_QUERY_ONLY, 128);
    EXPECT_EQ(ZORVA_HF_LEFT, 0);
    EXPECT_EQ(ZORVA_HF_CENTRE, 1);
    EXPECT_EQ(ZORVA_HF_RIGHT, 2);
    TempDir dir;
    PdfHandle doc;
    // The pages are finished before the stamp is added, so the header and footer call works on
    // existing pages.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(pdfAppend(doc.h), -1);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
    }
    ZorvaHeaderFooter settings{};
    ZorvaHeaderFooterItem item{};
    settings.structSize = sizeof settings;
    ASSERT_EQ(pdfInitHeaderFooter(&settings, &item, 1), -1);
    // Set after pdfInitHeaderFooter, so the values that matter to the test are not left to what
    // that call puts into the structures.
    settings.flags = ZORVA_HF_ODD_PAGES;
    settings.marginBottom = 20;
    item.isHeader = 0;
    item.position = ZORVA_HF_RIGHT;
    item.colorSpace = -1;
    item.textA = "Stamped";
    // The length of "Stamped" in characters; it has to change together with the text.
    item.textLength = 7;
    ASSERT_EQ(pdfAddHeaderFooter(doc.h, &settings, &item, 1), -1);
    ZorvaHeaderFooter query{};
    query.structSize = 112;
    query.flags = ZORVA_HF_QUERY_ONLY;
    // Asks the document for its settings without passing any items, hence the null pointer.
    EXPECT_EQ(pdfLoadHeaderFooterSettings(doc.h, &query, nullptr), 64);
    SaveChecked(doc.h, dir.Path("stamped.pdf"));
    for (int page = 1; page <= 3; ++page) {
        const std::string p = std::to_string(page);
        const std::string text =
            RunTool({"pdftotext", "-f", p, "-l", p, dir.Path("stamped.pdf"), "-"}).output;
        // Compares two truth values, so the test fails both when the text is missing on page 1 or
        // 3 and when it turns up on page 2.
        EXPECT_EQ(text.find("Stamped") != std::string::npos, page != 2) << page;
    }
}

// Codes of other numbered arguments, with their numbers.
TEST(PublicConstants, OtherCodesHaveTheirNumbers) {
    // Pairs of a constant and its expected number. Several families are covered by selected codes,
    // often the first and last: ZORVA_COLFIELD_CREATION_DATE is 0 and ZORVA_COLFIELD_NUMBER 6, so
    // a code added or dropped between them would shift the second one.
    const std::pair<int32_t, int32_t> codes[] = {
        {ZORVA_PWD_USER, 0},
        {ZORVA_PWD_OWNER, 1},
        {ZORVA_PATTERN_COLORED, 1},
        {ZORVA_PATTERN_UNCOLORED, 2},
        {ZORVA_TILING_CONSTANT, 0},
        {ZORVA_TILING_NO_DISTORTION, 1},
        {ZORVA_TILING_FAST, 2},
        {ZORVA_PATTERN_FILL, 0},
        {ZORVA_PATTERN_STROKE, 1},
        {ZORVA_SOFTMASK_ALPHA, 0},
        {ZORVA_SOFTMASK_LUMINOSITY, 1},
        {ZORVA_PREPRESS_IDENTITY, 1},
        {ZORVA_PREPRESS_DEFAULT, 2},
        {ZORVA_DATE_FORMAT_DATETIME, 0},
        {ZORVA_DATE_FORMAT_US, 1},
        {ZORVA_DATE_FORMAT_ISO, 2},
        {ZORVA_NUMSEP_COMMA_DOT, 0},
        {ZORVA_NUMSEP_COMMA, 3},
        {ZORVA_NUMNEG_MINUS, 0},
        {ZORVA_NUMNEG_RED_PARENS, 3},
        {ZORVA_LAYER_USER_INDIVIDUAL, 0},
        {ZORVA_LAYER_USER_NOT_SET, 3},
        {ZORVA_LAYER_OBJ_ANNOT, 0},
        {ZORVA_LAYER_OBJ_FIELD, 1},
        {ZORVA_LAYER_OBJ_IMAGE, 2},
        {ZORVA_EMBFILE_DESCRIPTION, 0},
        {ZORVA_EMBFILE_RELATIONSHIP, 1},
        {ZORVA_EMBFILE_NAME, 2},
        {ZORVA_COLLECTION_TILES, 2},
        {ZORVA_COLLECTION_HIDDEN, 3},
        {ZORVA_COLLECTION_CUSTOM, 4},
        {ZORVA_COLFIELD_CREATION_DATE, 0},
        {ZORVA_COLFIELD_NUMBER, 6},
        {ZORVA_ANALYSIS_FILE_SIZE, 0},
        {ZORVA_ANALYSIS_HAS_FORM, 6},
        {ZORVA_MOVIE_PLAY, 0},
        {ZORVA_MOVIE_RESUME, 3},
        {ZORVA_3D_ACTIVATE_PAGE_VISIBLE, 1},
        {ZORVA_3D_ACTIVATE_EXPLICIT, 2},
        {ZORVA_3D_DEACTIVATE_PAGE_INVISIBLE, 1},
        {ZORVA_3D_STATE_INSTANTIATED, 1},
        {ZORVA_3D_STATE_LIVE, 2},
        {ZORVA_3D_RENDER_BOUNDING_BOX, 0},
        {ZORVA_3D_RENDER_SOLID, 6},
        {ZORVA_3D_RENDER_WIREFRAME, 14},
        {ZORVA_3D_LIGHT_ARTWORK, 0},
        {ZORVA_3D_LIGHT_WHITE, 11},
        {ZORVA_3D_ORTHOGRAPHIC, 0},
        {ZORVA_3D_SCALE_FIXED, 3},
        {ZORVA_AP_NORMAL, 0},
        {ZORVA_AP_DOWN, 1},
        {ZORVA_AP_ROLLOVER, 2},
        {ZORVA_FNT_TRUETYPE, 1},
        {ZORVA_FNT_CID_TRUETYPE, 2},
        {ZORVA_FNT_OTHER, 3},
    };
    // The checks are not fatal, so one run reports every number that has moved.
    for (const auto& [code, number] : codes) EXPECT_EQ(code, number);
}

// Callback for pdfEnumDocFonts. The data pointer is the vector handed to the enumeration, and
// returning 0 lets it go on to the next font.
int32_t CollectFonts(void* data, const ZorvaFntPub* font, int32_t, const char*, const char*, int32_t, int32_t,
                     int32_t) {
    // Stores the pointer and not a copy of the record, so the vector is only good while the
    // document lives.
    static_cast<std::vector<const ZorvaFntPub*>*>(data)->push_back(font);
    return 0;
}

// The style bits of a font record name the face the standard font names
// spell out; the records then answer the italic angle and the style word of
// the font exports by those bits.
TEST(PublicConstants, FontRecordStyleBitsNameTheFace) {
    struct Case {
        int32_t style;  // as pdfSetFont takes it
        const char* baseFont;
        uint32_t bits;  // ZORVA_FNTPUB_...
    };
    // All four combinations of bold and italic, so that each bit is seen both alone and together
    // with the other.
    const Case cases[] = {
        {0, "Helvetica", 0},
        {ZORVA_FS_BOLD, "Helvetica-Bold", ZORVA_FNTPUB_BOLD},
        {ZORVA_FS_ITALIC, "Helvetica-Oblique", ZORVA_FNTPUB_ITALIC},
        {ZORVA_FS_BOLD | ZORVA_FS_ITALIC, "Helvetica-BoldOblique", ZORVA_FNTPUB_BOLD | ZORVA_FNTPUB_ITALIC},
    };
    PdfHandle doc;
    ASSERT_EQ(pdfAppend(doc.h), -1);
    // Selecting a face is enough to make it a font of the document; no text is written.
    for (const Case& c : cases) ASSERT_GT(pdfSetFontA(doc.h, "Helvetica", c.style, 0, 12), 0) << c.baseFont;
    std::vector<const ZorvaFntPub*> records;
    // The enumeration returns the number of fonts, one for each case.
    ASSERT_EQ(pdfEnumDocFonts(doc.h, &records, CollectFonts), 4);
    for (const Case& c : cases) {
        // Looked up by name, so the test does not depend on the order in which the fonts are
        // enumerated. A face that is missing leaves null and stops the test before it is used.
        const ZorvaFntPub* record = nullptr;
        for (const ZorvaFntPub* r : records)
            if (std::string(r->fontName) == c.baseFont) record = r;
        ASSERT_NE(record, nullptr) << c.baseFont;
        // Only the two face bits are compared; a record may carry others.
        EXPECT_EQ(record->style & (ZORVA_FNTPUB_BOLD | ZORVA_FNTPUB_ITALIC), c.bits) << c.baseFont;
        ZorvaFntFontRecord info{};
        ASSERT_EQ(fntGetFont(record, &info), -1);
        // The slanted faces report an angle of -12 degrees, the upright ones 0. Both are exact as
        // floats, so comparing for equality works.
        EXPECT_EQ(info.italicAngle, (c.bits & ZORVA_FNTPUB_ITALIC) ? -12.0f : 0.0f) << c.baseFont;
        int32_t word = 0;
        // The family name is not wanted, so null is passed and only the style word is filled in.
        fntBuildFamilyNameAndStyle(record, nullptr, &word);
        EXPECT_EQ(word & ZORVA_FS_ITALIC, (c.bits & ZORVA_FNTPUB_ITALIC) ? ZORVA_FS_ITALIC : 0) << c.baseFont;
        // The mask is built with the same macro as the weights, so it cuts the weight out of the
        // word. A face without the bold bit must say 400, not 0.
        EXPECT_EQ(word & ZORVA_FS_WEIGHT(0xFFF),
                  (c.bits & ZORVA_FNTPUB_BOLD) ? ZORVA_FS_WEIGHT(700) : ZORVA_FS_WEIGHT(400))
            << c.baseFont;
    }
}

}  // namespace
