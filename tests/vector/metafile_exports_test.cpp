// The metafile exports against their rows: results and the reports that
// refusals leave, the announced sizes (the numbers the fixtures' headers
// hold), the top-down correction (the rectangle arithmetic worked out in
// the rows), the default WMF extent, platform handles through the hook
// table, and the resources the document hands the converters: host
// TrueType fonts with glyph ids read back by fontTools, the standard-14
// stand-ins by face name, and one image entry per bitmap.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "content/viewer_canvas.h"
#include "document/page.h"
#include "images/image_table.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/metafile_writer.h"
#include "support/oracle.h"
#include "text/doc_fonts.h"
#include "vector/emf/metafile_draw.h"
#include "zorva.h"

namespace {

using testsupport::EmfWriter;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::WmfWriter;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kArgument = ZORVA_ERRFLAG_ARGUMENT;
constexpr int32_t kState = ZORVA_ERRFLAG_STATE;
constexpr int32_t kFile = ZORVA_ERRFLAG_FILE;

// An EMF whose header bounds are 10, 20, 110, 70, with one rectangle.
std::string SmallEmf() { return EmfWriter(10, 20, 110, 70).Rectangle(10, 20, 110, 70).Finish(); }
// An EMF of 200 x 100 device units.
std::string WideEmf() { return EmfWriter(0, 0, 200, 100).Rectangle(0, 0, 200, 100).Finish(); }
// A placeable WMF whose box is 200 x 100, with a window over the whole box.
std::string PlaceableWmf() {
    return WmfWriter::Placeable(0, 0, 200, 100, 96)
        .SetWindowOrg(0, 0)
        .SetWindowExt(200, 100)
        .Rectangle(0, 0, 200, 100)
        .Finish();
}
// A plain WMF that sets no window: it has no size of its own.
std::string PlainWmf() { return WmfWriter::Plain().Rectangle(0, 0, 400, 100).Finish(); }

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint32_t Size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

int32_t InsertBuffer(void* pdf, const std::string& mf, double x, double y, double w, double h) {
    return pdfInsertMetafileEx(pdf, Bytes(mf), Size(mf), x, y, w, h);
}

std::string Rect(const ZorvaMetafileRect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
const uint16_t* W(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

struct Row {
    const char* what;
    std::function<void(void*)> setup;  // may be empty; its reports are cleared
    std::function<int64_t(void*)> call;
    int64_t result;
    std::string message;  // empty: the call reports nothing
    int32_t code = 0;
    int32_t flags = 0;
    std::function<void(void*)> then = {};
};

// The refusals and sizes need no converter: they hold whatever the
// drawing does.
TEST(MetafileExports, RefuseAndMeasureAsTheirRows) {
    testsupport::TempDir dir;
    const std::string emfFile = dir.Path("small.emf");
    testsupport::WriteFile(emfFile, SmallEmf());
    const std::string wmfFile = dir.Path("box.wmf");
    testsupport::WriteFile(wmfFile, PlaceableWmf());
    const std::string plainFile = dir.Path("plain.wmf");
    testsupport::WriteFile(plainFile, PlainWmf());
    const std::string emptyFile = dir.Path("empty.emf");
    testsupport::WriteFile(emptyFile, "");
    const std::string missing = dir.Path("missing.emf");
    const std::string folder = dir.Path("folder.emf");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::u16string emfW = U16(emfFile);
    // " EMF" at byte 40 but a first record of type 2: an EMF the converter refuses.
    std::string badFirst = SmallEmf();
    badFirst[0] = 2;
    const std::string emf = SmallEmf();
    ZorvaMetafileRect rect{-1, -1, -1, -1};

    const Row rows[] = {
        {"null buffer",
         {},
         [](void* p) { return pdfInsertMetafileEx(p, nullptr, 10, 0, 0, 10, 10); },
         0,
         "InsertMetafileEx: String length or value cannot be null!",
         50,
         kArgument},
        {"length 0",
         {},
         [&](void* p) { return pdfInsertMetafileExtEx(p, Bytes(emf), 0, 0, 0, 10, 10); },
         0,
         "InsertMetafileExtEx: The buffer is empty!",
         15,
         kArgument},
        {"NaN x",
         {},
         [&](void* p) { return InsertBuffer(p, emf, kNaN, 0, 10, 10); },
         0,
         "InsertMetafileEx: Invalid value!",
         15,
         kArgument},
        {"height beyond 1e8",
         {},
         [&](void* p) { return InsertBuffer(p, emf, 0, 0, 10, 2e8); },
         0,
         "InsertMetafileEx: Invalid value!",
         15,
         kArgument},
        {"infinite y of a file",
         {},
         [&](void* p) { return pdfInsertMetafileA(p, emfFile.c_str(), 0, HUGE_VAL, 0, 0); },
         0,
         "InsertMetafile: Invalid value!",
         15,
         kArgument},
        {"no page", [](void* p) { pdfEndPage(p); },
         [&](void* p) { return InsertBuffer(p, emf, 0, 0, 10, 10); }, 0, "InsertMetafileEx: No open page!",
         19, kState},
        {"null path",
         {},
         [](void* p) { return pdfInsertMetafileExtA(p, nullptr, 0, 0, 10, 10); },
         0,
         "InsertMetafileExt: String length or value cannot be null!",
         50,
         kArgument},
        {"null W path",
         {},
         [](void* p) { return pdfInsertMetafileW(p, nullptr, 0, 0, 10, 10); },
         0,
         "InsertMetafile: String length or value cannot be null!",
         50,
         kArgument},
        {"missing file",
         {},
         [&](void* p) { return pdfInsertMetafile(p, missing.c_str(), 0, 0, 10, 10); },
         0,
         "InsertMetafile: Cannot open file \"" + missing + "\": No such file or directory!",
         6,
         kFile},
        {"directory",
         {},
         [&](void* p) { return pdfInsertMetafileExt(p, folder.c_str(), 0, 0, 10, 10); },
         0,
         "InsertMetafileExt: " + folder + " is not a regular file!",
         6,
         kFile},
        {"empty file",
         {},
         [&](void* p) { return pdfInsertMetafileA(p, emptyFile.c_str(), 0, 0, 10, 10); },
         0,
         "InsertMetafile: The file \"" + emptyFile + "\" is empty!",
         6,
         kFile},
        {"EMF signature, first record not the header",
         {},
         [&](void* p) { return InsertBuffer(p, badFirst, 0, 0, 10, 10); },
         0,
         "InsertMetafileEx: The EMF header is damaged or its bounds are empty!",
         1,
         kFile},
        {"plain WMF with a window extent is drawn, yet has no size",
         {},
         [&](void* p) {
             const std::string wmf = WmfWriter::Plain()
                                         .SetWindowOrg(0, 0)
                                         .SetWindowExt(400, 100)
                                         .Rectangle(0, 0, 400, 100)
                                         .Finish();
             EXPECT_EQ(pdfGetLogMetafileSizeEx(p, Bytes(wmf), Size(wmf), &rect), 0);
             pdfClearErrorLog(p);
             return InsertBuffer(p, wmf, 0, 0, 100, 0);
         },
         -1,
         ""},
        {"plain WMF without window extent",
         {},
         [&](void* p) { return pdfInsertMetafileA(p, plainFile.c_str(), 0, 0, 10, 10); },
         0,
         "InsertMetafile: The data is no WMF with a known picture size!",
         1,
         kFile},
        {"platform handle",
         {},
         [](void* p) {
             return pdfInsertMetafileFromHandle(p, reinterpret_cast<void*>(0x1234), 0, 0, 10, 10);
         },
         0,
         "InsertMetafileFromHandle: Platform metafiles are not supported on this platform!",
         1,
         kState},
        {"platform handle Ex",
         {},
         [](void* p) { return pdfInsertMetafileFromHandleEx(p, nullptr, 0, 0, 10, 10); },
         0,
         "InsertMetafileFromHandleEx: Platform metafiles are not supported on this platform!",
         1,
         kState},

        // Sizes: the EMF header's bounds, the placeable box from 0, 0.
        {"EMF size",
         {},
         [&](void* p) { return pdfGetLogMetafileSizeA(p, emfFile.c_str(), &rect); },
         -1,
         "",
         0,
         0,
         [&](void*) { EXPECT_EQ(Rect(rect), "10 20 110 70"); }},
        {"EMF size, W path",
         {},
         [&](void* p) { return pdfGetLogMetafileSizeW(p, W(emfW), &rect); },
         -1,
         "",
         0,
         0,
         [&](void*) { EXPECT_EQ(Rect(rect), "10 20 110 70"); }},
        {"placeable WMF size",
         {},
         [&](void* p) { return pdfGetLogMetafileSize(p, wmfFile.c_str(), &rect); },
         -1,
         "",
         0,
         0,
         [&](void*) { EXPECT_EQ(Rect(rect), "0 0 200 100"); }},
        {"size without a page", [](void* p) { pdfEndPage(p); },
         [&](void* p) {
             const std::string wmf = PlaceableWmf();
             return pdfGetLogMetafileSizeEx(p, Bytes(wmf), Size(wmf), &rect);
         },
         -1, "", 0, 0, [&](void*) { EXPECT_EQ(Rect(rect), "0 0 200 100"); }},
        {"plain WMF has no size",
         [&](void*) {
             rect = {-1, -1, -1, -1};
         },
         [&](void* p) { return pdfGetLogMetafileSizeA(p, plainFile.c_str(), &rect); }, 0,
         "GetLogMetafileSize: The data is no EMF or placeable WMF, so it has no size!", 1, kFile,
         [&](void*) { EXPECT_EQ(Rect(rect), "-1 -1 -1 -1"); }},
        {"size into null",
         {},
         [&](void* p) { return pdfGetLogMetafileSizeA(p, emfFile.c_str(), nullptr); },
         0,
         "GetLogMetafileSize: String length or value cannot be null!",
         50,
         kArgument},
        {"size of length 0",
         {},
         [&](void* p) { return pdfGetLogMetafileSizeEx(p, Bytes(emf), 0, &rect); },
         0,
         "GetLogMetafileSizeEx: The buffer is empty!",
         15,
         kArgument},
        {"size of a directory",
         {},
         [&](void* p) { return pdfGetLogMetafileSizeA(p, folder.c_str(), &rect); },
         0,
         "GetLogMetafileSize: " + folder + " is not a regular file!",
         6,
         kFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PdfHandle pdf(Start::kPage);
        if (row.setup) row.setup(pdf.h);
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(row.call(pdf.h), row.result);
        if (row.message.empty())
            EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0) << pdfGetErrorMessage(pdf.h);
        else
            testsupport::ExpectOnlyReport(pdf.h, row.message, row.code, row.flags);
        if (row.then) row.then(pdf.h);
    }
}

// A handle that names no document gets 0 and nothing is written.
TEST(MetafileExports, BadHandles) {
    int notADocument = 0;
    const std::string emf = SmallEmf();
    for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(&notADocument)}) {
        ZorvaMetafileRect rect{-1, -1, -1, -1};
        EXPECT_EQ(InsertBuffer(handle, emf, 0, 0, 10, 10), 0);
        EXPECT_EQ(pdfInsertMetafileA(handle, "a.emf", 0, 0, 10, 10), 0);
        EXPECT_EQ(pdfInsertMetafileFromHandle(handle, nullptr, 0, 0, 10, 10), 0);
        EXPECT_EQ(pdfGetLogMetafileSizeEx(handle, Bytes(emf), Size(emf), &rect), 0);
        EXPECT_EQ(Rect(rect), "-1 -1 -1 -1");
    }
}

// A W path with a character above U+00FF names the file of its UTF-8 name.
TEST(MetafileExports, WidePathsOpenTheirUtf8Name) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("plan\xC5\xA1.emf"), SmallEmf());
    std::u16string path = U16(dir.Path("plan")) + u"\u0161.emf";
    PdfHandle pdf(Start::kPage);
    ZorvaMetafileRect rect{};
    EXPECT_EQ(pdfGetLogMetafileSizeW(pdf.h, W(path), &rect), -1) << pdfGetErrorMessage(pdf.h);
    EXPECT_EQ(pdfInsertMetafileW(pdf.h, W(path), 0, 0, 100, 50), -1) << pdfGetErrorMessage(pdf.h);
    EXPECT_EQ(pdfInsertMetafileExtW(pdf.h, W(path), 0, 0, 100, 50), -1) << pdfGetErrorMessage(pdf.h);
    EXPECT_EQ(Rect(rect), "10 20 110 70");
}

// ---------------------------------------------------------------------------
// The drawing with converters of the test's own: what the document hands
// them and what it does with their answer.

struct Seen {
    bool emf = false;
    double x = 0, y = 0, w = 0, h = 0;
    std::string font;
    uint32_t flags = 0;
    double patternDist = 0;
    int32_t defaultWidth = -1, defaultHeight = -1;
};

zorva::MetafileConverters Recording(Seen& seen, const std::string& content = "0 0 m\n") {
    zorva::MetafileConverters c;
    c.emf = [&seen, content](std::string_view, double x, double y, double w, double h,
                             const std::string& font, const zorva::MetafileResourceCallbacks&, uint32_t flags,
                             std::string& out, double patternDist) {
        seen = Seen{true, x, y, w, h, font, flags, patternDist};
        out = content;
        return true;
    };
    c.wmf = [&seen, content](std::string_view, double x, double y, double w, double h,
                             const std::string& font, const zorva::MetafileResourceCallbacks&, uint32_t flags,
                             std::string& out, int32_t defaultWidth, int32_t defaultHeight) {
        seen = Seen{false, x, y, w, h, font, flags, 0, defaultWidth, defaultHeight};
        out = content;
        return true;
    };
    return c;
}

// Top-down coordinates on an A4 page (842 high) with the identity matrix:
// y becomes 842 - y - the drawing's height; a height of 0 follows from the
// announced size and the width. Only y changes; the converter gets the
// height the caller gave.
TEST(MetafileDraw, TopDownPlacementUsesTheAnnouncedSize) {
    const struct {
        const char* what;
        std::string bytes;
        int32_t pageCoords;
        bool translated;
        std::array<int32_t, 2> defaultExtent;
        double y, w, h;
        double expectedY;
        int32_t expectedDefaultWidth, expectedDefaultHeight;  // WMF only
    } cases[] = {
        // 200 x 100 at width 100: 50 high, so 842 - 10 - 50.
        {"EMF, height 0", WideEmf(), 1, false, {0, 0}, 10, 100, 0, 782, -1, -1},
        {"EMF, width and height 0", WideEmf(), 1, false, {0, 0}, 10, 0, 0, 732, -1, -1},
        {"EMF, height given", WideEmf(), 1, false, {0, 0}, 10, 100, 30, 802, -1, -1},
        {"EMF, bottom-up", WideEmf(), 0, false, {0, 0}, 10, 100, 0, 10, -1, -1},
        {"EMF, top-down after a translation", WideEmf(), 1, true, {0, 0}, 10, 100, 0, 10, -1, -1},
        {"placeable WMF, height 0", PlaceableWmf(), 1, false, {0, 0}, 10, 100, 0, 782, 0, 0},
        // The default extent 400 x 100 at width 100: 25 high.
        {"plain WMF with a default extent", PlainWmf(), 1, false, {400, 100}, 10, 100, 0, 807, 400, 100},
        // One side 0: no default extent, no size, y unchanged.
        {"plain WMF with half a default extent", PlainWmf(), 1, false, {400, 0}, 10, 100, 0, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PdfHandle pdf(Start::kPage);
        ASSERT_EQ(pdfSetPageCoords(pdf.h, c.pageCoords), -1);
        if (c.translated) {
            ASSERT_EQ(pdfTranslateCoords(pdf.h, 0, 0.5), -1);
        }
        ASSERT_EQ(pdfSetWMFDefExtent(pdf.h, c.defaultExtent[0], c.defaultExtent[1]), -1);
        ASSERT_EQ(pdfSetMetaConvFlags(pdf.h, 0x900), -1);
        ASSERT_EQ(pdfSetEMFPatternDistance(pdf.h, 6), -1);
        Seen seen;
        zorva::MetafileDrawStatus status{};
        EXPECT_TRUE(zorva::DrawMetafileBytesWith(testsupport::DocOf(pdf.h), Recording(seen), c.bytes, 5, c.y,
                                                 c.w, c.h, &status));
        EXPECT_EQ(status, zorva::MetafileDrawStatus::kDrawn);
        EXPECT_EQ(seen.x, 5);
        EXPECT_EQ(seen.y, c.expectedY);
        EXPECT_EQ(seen.w, c.w);
        EXPECT_EQ(seen.h, c.h);
        EXPECT_EQ(seen.flags, 0x900u);
        EXPECT_EQ(seen.font, "F1");
        if (seen.emf) {
            EXPECT_EQ(seen.patternDist, 6);
        } else {
            EXPECT_EQ(seen.defaultWidth, c.expectedDefaultWidth);
            EXPECT_EQ(seen.defaultHeight, c.expectedDefaultHeight);
        }
        // The Helvetica entry is the default font, recorded on the page.
        zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
        EXPECT_EQ(doc.Part<zorva::DocFonts>().FindFontEntry("Helvetica"), 0);
    }
}

// A converter that throws a std::exception: the one message of a
// malformed metafile, nothing appended; a converter that refuses: nothing
// appended, no message (the export words that refusal).
TEST(MetafileDraw, ThrowingAndRefusingConverters) {
    PdfHandle pdf(Start::kPage);
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
    zorva::MetafileConverters throwing;
    throwing.emf = [](std::string_view, double, double, double, double, const std::string&,
                      const zorva::MetafileResourceCallbacks&, uint32_t, std::string& out, double) -> bool {
        out = "1 0 0 1 0 0 cm\n";
        throw std::runtime_error("broken record");
    };
    throwing.wmf = [](std::string_view, double, double, double, double, const std::string&,
                      const zorva::MetafileResourceCallbacks&, uint32_t, std::string& out, int32_t,
                      int32_t) -> bool {
        out = "1 0 0 1 0 0 cm\n";
        return false;
    };
    const std::string before = pdf.Content();
    zorva::MetafileDrawStatus status{};
    EXPECT_FALSE(zorva::DrawMetafileBytesWith(doc, throwing, SmallEmf(), 0, 0, 100, 50, &status));
    EXPECT_EQ(status, zorva::MetafileDrawStatus::kThrew);
    testsupport::ExpectOnlyReport(pdf.h, "InsertMetafile: malformed metafile.", 3, 0x04000000);
    pdfClearErrorLog(pdf.h);
    EXPECT_FALSE(zorva::DrawMetafileBytesWith(doc, throwing, PlaceableWmf(), 0, 0, 100, 50, &status));
    EXPECT_EQ(status, zorva::MetafileDrawStatus::kRejected);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0);
    EXPECT_EQ(pdf.Content(), before);
}

// The converter's text is appended unchanged (the writer ends raw text
// with a line feed of its own).
TEST(MetafileDraw, ConvertedTextIsAppendedAsItIs) {
    PdfHandle pdf(Start::kPage);
    Seen seen;
    const std::string text = "q\n1.000 0.000 0.000 1.000 0.500 0.250 cm\n0 0 10 10 re\nf\nQ\n";
    const std::string before = pdf.Content();
    ASSERT_TRUE(zorva::DrawMetafileBytesWith(testsupport::DocOf(pdf.h), Recording(seen, text), SmallEmf(), 0,
                                             0, 100, 50));
    EXPECT_EQ(pdf.Content(), before + text + "\n");
}

// ---------------------------------------------------------------------------
// The resources the document hands the converters.

TEST(MetafileFonts, StandardStandInsByFaceName) {
    const struct {
        const char* face;
        bool bold, italic;
        const char* expected;
    } cases[] = {
        {"Arial Narrow", false, false, "Helvetica"},    {"Microsoft Sans Serif", false, false, "Helvetica"},
        {"DejaVu Sans", false, false, "Helvetica"},     {"sans-serif", true, true, "Helvetica-BoldOblique"},
        {"DejaVu Serif", false, false, "Times-Roman"},  {"Courier New", true, true, "Courier-BoldOblique"},
        {"COURIER", false, true, "Courier-Oblique"},    {"Times New Roman", true, false, "Times-Bold"},
        {"Georgia", false, true, "Times-Italic"},       {"Bookman Old Style", true, true, "Times-BoldItalic"},
        {"Garamond", false, false, "Times-Roman"},      {"Symbol", true, true, "Symbol"},
        {"Wingdings", false, false, "ZapfDingbats"},    {"Wingdings 3", true, true, "ZapfDingbats"},
        {"Zapf Dingbats", false, true, "ZapfDingbats"}, {"Tahoma", true, false, "Helvetica-Bold"},
        {"", false, true, "Helvetica-Oblique"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zorva::StandardFontForFace(c.face, c.bold, c.italic), c.expected)
            << c.face << (c.bold ? " bold" : "") << (c.italic ? " italic" : "");
    }
}

// DejaVu Sans is a host TrueType font: its entry is loaded for embedding,
// its glyph ids (those fontTools reads from the same file) come back as a
// hexadecimal string, and the host's active font, size and name stay. A
// face no host folder holds gets the standard entry of its stand-in.
TEST(MetafileFonts, HostFontsAndStandInsLeaveTheActiveFontAlone) {
    PdfHandle pdf(Start::kPage);
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
    zorva::DocFonts& fonts = doc.Part<zorva::DocFonts>();
    const std::string dejaVu = fonts.SubstSystemFontPath("DejaVu Sans", 0);
    if (dejaVu.empty()) GTEST_SKIP() << "DejaVu Sans is missing (scripts/setup installs fonts-dejavu-core)";
    ASSERT_GT(pdfSetFontA(pdf.h, "Courier", 0, 0, 17), 0);
    const int savedFont = fonts.currentFont;
    const std::string savedName = fonts.tables.fontName;

    zorva::MetafileDocServices services(doc);
    const zorva::MetafileResourceCallbacks c = services.Bind();
    const std::string trueType = c.fontCb("DejaVu Sans", false, false);
    const std::string standIn = c.fontCb("No Such Face Narrow", true, false);
    EXPECT_EQ(fonts.currentFont, savedFont);
    EXPECT_EQ(fonts.fontSize, 17);
    EXPECT_EQ(fonts.tables.fontName, savedName);

    const zorva::TRuzuvAduPage* page = doc.CurrentPagePtr();
    ASSERT_NE(page, nullptr);
    const auto used = [&](const std::string& alias) {
        for (const std::string& a : page->fontAliases)
            if (a == alias) return true;
        return false;
    };
    int32_t ttIndex = -1;
    for (const zorva::FontEntry& e : fonts.tables.fonts) {
        if (e.alias == trueType) {
            EXPECT_TRUE(e.isTrueType);
            EXPECT_TRUE(e.embed);
            ttIndex = e.ttIndex;
        }
        if (e.alias == standIn) {
            EXPECT_EQ(e.name, "Helvetica-Bold");
        }
    }
    EXPECT_GE(ttIndex, 0);
    EXPECT_TRUE(used(trueType));
    EXPECT_TRUE(used(standIn));
    EXPECT_EQ(c.fontCb("No Such Face Narrow", true, false), standIn);

    const std::string ids = testsupport::RunPython(
        "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\ncmap = f.getBestCmap()\n"
        "print('<' + ''.join('%04X' % f.getGlyphID(cmap[ord(ch)]) for ch in 'H\\u00e9!') + '>')\n",
        {dejaVu});
    EXPECT_EQ(c.glyphCb(trueType, u"H\u00e9!") + "\n", ids);
    EXPECT_EQ(c.glyphCb(standIn, u"H"), "");
    EXPECT_EQ(c.glyphCb("", u"H"), "");
    EXPECT_EQ(c.glyphCb("F999", u"H"), "");
}

// Each bitmap makes an image entry of its own; bytes no loader takes give "".
TEST(MetafileImages, EachCallMakesAnImageEntry) {
    PdfHandle pdf(Start::kPage);
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
    zorva::MetafileDocServices services(doc);
    const zorva::MetafileResourceCallbacks c = services.Bind();
    const testsupport::Dib dib = testsupport::MakeRgbDib(2, 2, {0xFF, 0xFF00, 0xFF0000, 0});
    std::string bmp = "BM";
    const uint32_t fileSize = static_cast<uint32_t>(14 + dib.Whole().size());
    testsupport::mfbytes::U32(bmp, fileSize);
    testsupport::mfbytes::U32(bmp, 0);
    testsupport::mfbytes::U32(bmp, static_cast<uint32_t>(14 + dib.info.size()));
    bmp += dib.Whole();
    const std::string first = c.imageCb(bmp);
    const std::string second = c.imageCb(bmp);
    EXPECT_EQ(first.rfind("Im", 0), 0u) << first;
    EXPECT_EQ(second.rfind("Im", 0), 0u) << second;
    EXPECT_NE(first, second);
    EXPECT_EQ(doc.Part<zorva::ImageTable>().images.size(), 2u);
    EXPECT_EQ(c.imageCb("not an image at all"), "");
    const auto& used = doc.CurrentPagePtr()->imageAliases;
    EXPECT_NE(std::find(used.begin(), used.end(), first), used.end());
    EXPECT_NE(std::find(used.begin(), used.end(), second), used.end());
}

// ---------------------------------------------------------------------------
// End to end: the converters' output on saved pages, judged by mutool,
// poppler and qpdf.

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// False (with the test skipped, or failed under CI) when a tool is missing.
bool Have(const char* tool) {
    if (testsupport::RunTool({"sh", "-c", std::string("command -v ") + tool}).status == 0) return true;
    if (UnderCi()) ADD_FAILURE() << tool << " is missing under CI (scripts/setup installs it)";
    return false;
}

// A page of 595 x 842 written to path with draw() run on it; false when the
// file was not written.
bool SavePage(const std::string& path, const std::function<void(void*)>& draw,
              std::vector<std::string>* reports) {
    PdfHandle pdf(Start::kPage, path);
    draw(pdf.h);
    for (int32_t i = 0; i < pdfGetErrLogMessageCount(pdf.h); ++i) {
        ZorvaErrLogRecord record{};
        if (pdfGetErrLogMessage(pdf.h, i, &record) == -1 && reports) reports->push_back(record.message);
    }
    return pdfEndPage(pdf.h) == -1 && pdfCloseFile(pdf.h) == -1;
}

// The box of every path point the trace of page 1 gives (y down from the
// page top), as "x0 y0 x1 y1" with two decimals.
std::string PathBox(const std::string& pdf) {
    bool ok = false;
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const testsupport::TraceOp& op : testsupport::MutoolTrace(pdf, 1, &ok))
        for (const testsupport::TraceSegment& seg : op.path)
            for (const testsupport::TracePoint& p : seg.points) {
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
    if (!ok) return "no trace";
    char box[128];
    std::snprintf(box, sizeof box, "%.2f %.2f %.2f %.2f", x0, y0, x1, y1);
    return box;
}

// Top-down coordinates: a drawing of 200 x 100 units at width 100 and
// height 0 is 50 points high, its top 10 points below the page top; the
// plain WMF takes its size from the default extent (400 x 100 at width
// 100: 25 high). Bottom-up, y = 10 is the bottom edge: 842 - 10 - 50.
TEST(MetafileExports, DrawnWhereTheRectangleSays) {
    if (!Have("mutool")) GTEST_SKIP() << "mutool is missing";
    testsupport::TempDir dir;
    const struct {
        const char* what;
        std::string bytes;
        int32_t pageCoords;
        bool defaultExtent;
        const char* box;
    } cases[] = {
        {"EMF, top-down", WideEmf(), 1, false, "20.00 10.00 120.00 60.00"},
        {"EMF, bottom-up", WideEmf(), 0, false, "20.00 782.00 120.00 832.00"},
        {"placeable WMF, top-down", PlaceableWmf(), 1, false, "20.00 10.00 120.00 60.00"},
        {"plain WMF with a default extent, top-down", PlainWmf(), 1, true, "20.00 10.00 120.00 35.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Path("placed.pdf");
        std::vector<std::string> reports;
        ASSERT_TRUE(SavePage(
            path,
            [&](void* p) {
                pdfSetPageCoords(p, c.pageCoords);
                if (c.defaultExtent) pdfSetWMFDefExtent(p, 400, 100);
                EXPECT_EQ(InsertBuffer(p, c.bytes, 20, 10, 100, 0), -1) << pdfGetErrorMessage(p);
            },
            &reports));
        EXPECT_TRUE(reports.empty()) << reports.front();
        EXPECT_EQ(PathBox(path), c.box);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }
}

// Flags 0x100 and 0x800 leave the bitmaps and the text out.
TEST(MetafileExports, ConversionFlagsDropBitmapsAndText) {
    const testsupport::Dib dib = testsupport::MakeRgbDib(2, 2, {0xFF, 0xFF00, 0xFF0000, 0});
    const std::string emf = EmfWriter(0, 0, 200, 100)
                                .ExtCreateFontIndirectW(1, "Arial", -20)
                                .SelectObject(1)
                                .ExtTextOutW(10, 50, "Hello")
                                .StretchDIBits(100, 0, 50, 50, dib)
                                .Finish();
    const struct {
        int32_t flags;
        bool image, text;
    } cases[] = {{0, true, true}, {0x100, false, true}, {0x800, true, false}, {0x900, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        PdfHandle pdf(Start::kPage);
        ASSERT_EQ(pdfSetMetaConvFlags(pdf.h, c.flags), -1);
        const std::string before = pdf.Content();
        ASSERT_EQ(InsertBuffer(pdf.h, emf, 0, 0, 200, 100), -1) << pdfGetErrorMessage(pdf.h);
        const std::string added = pdf.Content().substr(before.size());
        EXPECT_EQ(added.find(" Do\n") != std::string::npos, c.image) << added;
        EXPECT_EQ(added.find(" Tj\n") != std::string::npos, c.text) << added;
        // Each drawing makes its own image entry for the same bitmap.
        if (c.image) {
            ASSERT_EQ(InsertBuffer(pdf.h, emf, 0, 0, 200, 100), -1);
            EXPECT_EQ(testsupport::DocOf(pdf.h).Part<zorva::ImageTable>().images.size(), 2u);
        }
    }
}

// A hook table whose metafile serialisation hands back an EMF: the handle
// exports draw it; the inert table is back afterwards.
std::string gHookEmf;
bool HandToBytes(int64_t, std::vector<uint8_t>& out) {
    out.assign(gHookEmf.begin(), gHookEmf.end());
    return true;
}

TEST(MetafileExports, PlatformHandlesDrawWhatTheHookHandsBack) {
    gHookEmf = SmallEmf();
    zorva::ViewerHooks table = zorva::InertViewerHooks();
    table.HEnhMetafileToBytes = &HandToBytes;
    const zorva::ViewerHooks* previous = zorva::SetViewerHooks(&table);
    PdfHandle pdf(Start::kPage);
    const std::string before = pdf.Content();
    const int32_t drawn = pdfInsertMetafileFromHandle(pdf.h, reinterpret_cast<void*>(0x10), 0, 0, 100, 50);
    const int32_t drawnEx =
        pdfInsertMetafileFromHandleEx(pdf.h, reinterpret_cast<void*>(0x10), 0, 0, 100, 50);
    zorva::SetViewerHooks(previous);
    EXPECT_EQ(drawn, -1) << pdfGetErrorMessage(pdf.h);
    EXPECT_EQ(drawnEx, -1) << pdfGetErrorMessage(pdf.h);
    EXPECT_NE(pdf.Content().find(" cm\n", before.size()), std::string::npos);
    EXPECT_EQ(pdfInsertMetafileFromHandle(pdf.h, reinterpret_cast<void*>(0x10), 0, 0, 100, 50), 0);
}

// ExtTextOutW strings come back through pdftotext with their accents,
// euro sign and curly quotes, set in standard stand-ins (pdffonts lists
// their names) and in DejaVu Sans from the host, embedded as a subset.
TEST(MetafileExports, TextReadsBackInStandInsAndHostFonts) {
    if (!Have("pdftotext") || !Have("pdffonts")) GTEST_SKIP() << "poppler-utils is missing";
    testsupport::TempDir dir;
    const std::string path = dir.Path("text.pdf");
    const std::string emf = EmfWriter(0, 0, 1000, 600)
                                .SetBkMode(testsupport::mf::TRANSPARENT)
                                .ExtCreateFontIndirectW(1, "Arial Narrow", -40)
                                .SelectObject(1)
                                .ExtTextOutW(20, 20,
                                             "Caf\xC3\xA9 \xE2\x82\xAC"
                                             "5 \xE2\x80\x9Cquoted\xE2\x80\x9D")
                                .ExtCreateFontIndirectW(2, "Courier New", -40, 700, true)
                                .SelectObject(2)
                                .ExtTextOutW(20, 120, "Bold \xE2\x80\x94 mono")
                                .ExtCreateFontIndirectW(3, "DejaVu Serif Unheard", -40)
                                .SelectObject(3)
                                .ExtTextOutW(20, 220, "Serif")
                                .ExtCreateFontIndirectW(4, "DejaVu Sans", -40)
                                .SelectObject(4)
                                .ExtTextOutW(20, 320,
                                             "Gr\xC3\xBC\xC3\x9F"
                                             "e \xE2\x82\xAC \xE2\x80\x9Chost\xE2\x80\x9D")
                                .Finish();
    std::vector<std::string> reports;
    ASSERT_TRUE(SavePage(
        path,
        [&](void* p) {
            // The host's own font is active before and after the drawing.
            const int32_t courier = pdfSetFontA(p, "Courier", 0, 0, 17);
            EXPECT_EQ(InsertBuffer(p, emf, 0, 0, 500, 300), -1) << pdfGetErrorMessage(p);
            EXPECT_EQ(pdfGetActiveFont(p), courier);
            EXPECT_EQ(pdfGetFontSize(p), 17);
        },
        &reports));
    EXPECT_TRUE(reports.empty()) << reports.front();
    const testsupport::ToolResult text = testsupport::RunTool({"pdftotext", "-enc", "UTF-8", path, "-"});
    ASSERT_EQ(text.status, 0) << text.output;
    const std::string words = testsupport::SqueezeBlanks(text.output);
    for (const char* expected : {"Caf\xC3\xA9 \xE2\x82\xAC"
                                 "5 \xE2\x80\x9Cquoted\xE2\x80\x9D",
                                 "Bold \xE2\x80\x94 mono", "Serif",
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e \xE2\x82\xAC \xE2\x80\x9Chost\xE2\x80\x9D"})
        EXPECT_NE(words.find(expected), std::string::npos) << expected << " in " << words;

    std::vector<std::string> names;
    bool subsetDejaVu = false;
    for (const testsupport::FontRow& row : testsupport::PdfFonts(path)) {
        names.push_back(row.name);
        if (testsupport::IsSubsetName(row.name) && row.name.find("DejaVuSans") != std::string::npos)
            subsetDejaVu = row.flags.rfind("yes yes", 0) == 0;
    }
    for (const char* standard : {"Helvetica", "Courier-BoldOblique", "Times-Roman"})
        EXPECT_NE(std::find(names.begin(), names.end(), standard), names.end()) << standard;
    EXPECT_TRUE(subsetDejaVu);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

}  // namespace
