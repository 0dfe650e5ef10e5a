// Headers, footers and watermarks on pages turned by /Rotate: they belong to
// the page as a reader shows it, so pdftoppm finds them at the bottom of the
// picture and upright, on created and imported pages alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Rgb;
using testsupport::TempDir;

// The order ties pages to angles: AppendTurnedPages makes the pages in this order, and
// ExpectUprightAtTheBottom reads page n as kRotations[n - 1].
constexpr int32_t kRotations[] = {0, 90, 180, 270};
// A T is a wide bar over a thin stem: upright text is darker in the top
// rows of its box than in the bottom ones, whatever the font's details.
constexpr const char* kText = "TTTTTT";

enum class Kind { FooterLine, StampedFooter, Watermark };

const char* Name(Kind kind) {
    switch (kind) {
        case Kind::FooterLine:
            return "footer line";
        case Kind::StampedFooter:
            return "stamped footer";
        default:
            return "watermark";
    }
}

// Four pages of 300 x 400 points, turned by 0, 90, 180 and 270 degrees.
void AppendTurnedPages(void* pdf) {
    pdfSetPageWidth(pdf, 300);
    pdfSetPageHeight(pdf, 400);
    for (int32_t rotation : kRotations) {
        ASSERT_NE(pdfAppend(pdf), 0);
        ASSERT_EQ(pdfSetOrientation(pdf, rotation), -1);
        ASSERT_NE(pdfEndPage(pdf), 0);
    }
}

// Works on the whole document, after its pages were ended or imported. A failed ASSERT leaves only
// this function, so the caller goes on and the checks of the saved file fail as well.
void Decorate(void* pdf, Kind kind) {
    switch (kind) {
        case Kind::FooterLine:
            ASSERT_EQ(pdfSetPageFooterA(pdf, "", kText, "", 0, 1, 20), -1);
            break;
        case Kind::StampedFooter: {
            ZorvaHeaderFooter settings{};
            ZorvaHeaderFooterItem item{};
            // The size goes in before the init call and the other settings after it, so nothing
            // the call fills in can replace them.
            settings.structSize = sizeof settings;
            ASSERT_EQ(pdfInitHeaderFooter(&settings, &item, 1), -1);
            settings.fontSize = 20;
            settings.marginBottom = 14;
            item.isHeader = 0;
            item.position = 1;
            item.colorSpace = -1;
            item.textA = kText;
            // Has to match the length of kText, six letters.
            item.textLength = 6;
            ASSERT_EQ(pdfAddHeaderFooter(pdf, &settings, &item, 1), -1);
            break;
        }
        case Kind::Watermark:
            ASSERT_EQ(pdfSetWatermarkStrPropertyA(pdf, ZORVA_WMK_TEXT, kText), 1);
            ASSERT_EQ(pdfSetWatermarkDblProperty(pdf, ZORVA_WMK_TEXT_SIZE, 20), 1);
            ASSERT_EQ(pdfSetWatermarkIntProperty(pdf, ZORVA_WMK_POSITION, 7), 1);  // bottom centre
            ASSERT_EQ(pdfSetWatermarkDblProperty(pdf, ZORVA_WMK_MARGIN, 10), 1);
            break;
    }
}

// The box of the dark pixels and how the ink divides between its top and
// bottom thirds.
struct Ink {
    // Start values that any dark pixel replaces: the minimums lie beyond every picture, and right
    // stays -1 when nothing dark is found, which callers test.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int topInk = 0, bottomInk = 0;
};

// Goes over the picture twice, as the thirds can be placed only once the whole box is known.
Ink FindInk(const std::vector<Rgb>& pixels, int width, int height) {
    Ink ink;
    auto dark = [&](int x, int y) {
        const Rgb& p = pixels[static_cast<size_t>(y) * width + x];
        // The channel sum decides: grey 99 gives 297 and is dark, grey 100 gives 300 and is not.
        // Paler edge pixels of the letters are left out.
        return p.r + p.g + p.b < 300;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (dark(x, y)) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    if (ink.right < 0) return ink;
    // Rounds down: a box of 14 rows has thirds of 4, so the top 4 and bottom 4 rows count and the
    // 6 between them do not. A box of fewer than 3 rows counts none.
    const int third = (ink.bottom - ink.top + 1) / 3;
    for (int y = ink.top; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x) {
            if (!dark(x, y)) continue;
            if (y < ink.top + third) ++ink.topInk;
            if (y > ink.bottom - third) ++ink.bottomInk;
        }
    return ink;
}

// Each page as shown: 300 x 400 upright, 400 x 300 on its side.
void ExpectUprightAtTheBottom(const std::string& path, const std::string& what) {
    for (int page = 1; page <= 4; ++page) {
        const int32_t rotation = kRotations[page - 1];
        SCOPED_TRACE(what + ", /Rotate " + std::to_string(rotation));
        int width = 0, height = 0;
        std::vector<Rgb> pixels;
        // At 72 dpi one pixel is one point, so the limits below are in points.
        ASSERT_TRUE(testsupport::RenderPage(path, page, 72, width, height, pixels));
        // A width of 400 on the pages turned by 90 and 270 shows that the renderer applied
        // /Rotate, so the picture is what a reader sees.
        ASSERT_EQ(width, rotation % 180 == 0 ? 300 : 400);
        const Ink ink = FindInk(pixels, width, height);
        ASSERT_GE(ink.right, 0) << "nothing drawn";
        // Even the highest dark row must lie in the bottom strip: below row 350 on a page 400
        // high, below row 250 on one 300 high.
        EXPECT_GT(ink.top, height - 50) << "rows " << ink.top << ".." << ink.bottom << " of " << height;
        // Text that kept the direction of the unturned page would run up the side at 90 or 270
        // degrees and give a box taller than it is wide.
        EXPECT_GT(ink.right - ink.left, 3 * (ink.bottom - ink.top)) << "the line runs across the page";
        EXPECT_NEAR((ink.left + ink.right) / 2, width / 2, 6) << "centred";
        // Upside-down text passes the width and centre checks; only the bars of the Ts, then in
        // the bottom third, give it away.
        EXPECT_GT(ink.topInk, 2 * ink.bottomInk) << "upright";
    }
}

TEST(DecorationRotation, StandUprightAtTheBottomOfTurnedCreatedPages) {
    TempDir dir;
    // Each kind gets a document of its own, so the ink found belongs to that decoration alone.
    for (Kind kind : {Kind::FooterLine, Kind::StampedFooter, Kind::Watermark}) {
        const std::string path = dir.Path("created.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        AppendTurnedPages(pdf);
        Decorate(pdf, kind);
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        pdfDeletePDF(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        ExpectUprightAtTheBottom(path, Name(kind));
    }
}

TEST(DecorationRotation, StandUprightAtTheBottomOfTurnedImportedPages) {
    TempDir dir;
    const std::string source = dir.Path("turned.pdf");
    {
        // The source is saved without any decoration and closed before the import opens it, so the
        // ink in the merged files comes from Decorate.
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, source.c_str()), -1);
        AppendTurnedPages(pdf);
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        pdfDeletePDF(pdf);
    }
    for (Kind kind : {Kind::FooterLine, Kind::StampedFooter, Kind::Watermark}) {
        const std::string path = dir.Path("merged.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        ASSERT_EQ(pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
        // Four pages came in, which the page loop of ExpectUprightAtTheBottom relies on.
        ASSERT_EQ(pdfImportPDFFile(pdf), 4);
        Decorate(pdf, kind);
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        pdfDeletePDF(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        ExpectUprightAtTheBottom(path, Name(kind));
    }
}

}  // namespace
