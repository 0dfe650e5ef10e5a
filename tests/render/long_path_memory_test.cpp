// One path of 2,000,000 curves, filled and stroked at 72 dpi: the page
// renders in a child whose address space is capped at 64 MB + 1.5 times the file + the
// page surface above what the child starts with, and what it draws matches
// an independent renderer. A path that long is scanned band by band from
// compact points, and stroked band by band from them; the same fill built from the same shape with few curves
// must not change (the fidelity tables cover ordinary paths).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/capped_import.h"
#include "support/child_process.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "render/render_pictures.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace testsupport;
using namespace renderpictures;

namespace {

constexpr int kRows = 1000;
constexpr int kCurvesPerRow = 2000;

// A wavy line sweeping the page back and forth, one short curve at a time:
// every other row of a 2000 x 2000 grid, scaled onto a letter page, with
// every curve bulging across its row so each one flattens into a few
// segments. Closed and filled by the nonzero rule, it paints bands of grey
// stripes; stroked, each row's pen reaches the next. The file is about 57 MB.
std::string SweepContent(const char* paint) {
    std::string c = "q 0.27 0 0 0.35 34 46 cm 0 0 m\n";
    c.reserve(60u << 20);
    char line[64];
    for (int k = 0; k < kRows; ++k) {
        const int y = 2 * k;
        for (int i = 0; i < kCurvesPerRow; ++i) {
            const int x0 = k % 2 == 0 ? i : kCurvesPerRow - i;
            const int x1 = k % 2 == 0 ? i + 1 : kCurvesPerRow - i - 1;
            std::snprintf(line, sizeof line, "%d %d %d %d %d %d c\n", x0, y + 1, x1, y - 1, x1, y);
            c += line;
        }
    }
    c += paint;
    c += " Q";
    return c;
}

// A diamond traced kRounds times (its last side closed by the fill) and an
// axis-aligned square traced once, in one path. Written with steps of 1/64
// point, the diamond's sides take over a million points; written by their
// corners, a few. Every position is
// exact in the device grid at 72 dpi, so both must paint the same pixels.
constexpr int kRounds = 22;

std::string DiamondAndSquare(bool longHand, const char* paint) {
    std::string c;
    char line[64];
    const auto to = [&](double x, double y, const char* op) {
        std::snprintf(line, sizeof line, "%.6f %.6f %s\n", x, y, op);
        c += line;
    };
    // Corners: bottom, right, top, left around (306, 396), radius 200.
    const double cx[4] = {306, 506, 306, 106}, cy[4] = {196, 396, 596, 396};
    to(cx[0], cy[0], "m");
    // The last side is left to the fill's own closing of the subpath.
    for (int r = 0; r < kRounds; ++r)
        for (int side = 0; side < (r + 1 < kRounds ? 4 : 3); ++side) {
            const int next = (side + 1) % 4;
            const int steps = longHand ? 200 * 64 : 1;
            for (int k = 1; k <= steps; ++k)
                to(cx[side] + (cx[next] - cx[side]) * k / steps, cy[side] + (cy[next] - cy[side]) * k / steps,
                   "l");
        }
    c += "150 150 200 200 re ";
    c += paint;
    return c;
}

TEST(LongPathMemory, LongPathFillsLikeItsCorners) {
    TempDir dir;
    // As clips, the path is scanned from its compact points as well.
    for (const char* paint : {"f", "f*", "W n 0 0 612 792 re f", "W* n 0 0 612 792 re f"}) {
        SCOPED_TRACE(paint);
        std::vector<std::string> pages;
        for (bool longHand : {false, true}) {
            const std::string file = dir.Path(std::string(longHand ? "long" : "short") + ".pdf");
            WriteFile(file, OnePagePdf(612, 792, "<< >>", DiamondAndSquare(longHand, paint)));
            const std::string bmp = file + ".bmp";
            ASSERT_TRUE(RenderImportFileToBmp(file, bmp, 72));
            pages.push_back(ReadFile(bmp));
        }
        ASSERT_GT(pages[0].size(), 612u * 792 * 3);
        ASSERT_EQ(pages[0].size(), pages[1].size());
        EXPECT_TRUE(pages[0] == pages[1])
            << "first difference at byte "
            << std::mismatch(pages[0].begin(), pages[0].end(), pages[1].begin()).first - pages[0].begin();
    }
}

TEST(LongPathMemory, TwoMillionCurvesRenderWithinTheCap) {
    for (const char* paint : {"f", "3 w S"}) {
        SCOPED_TRACE(paint);
        const std::string pdf = OnePagePdf(612, 792, "<< >>", SweepContent(paint));
        TempDir dir;
        const std::string file = dir.Path("sweep.pdf");
        WriteFile(file, pdf);
        const std::string bmp = dir.Path("sweep.bmp");
        // The page surface: 612 x 792 pixels of four bytes.
        const rlim_t extra = 64u * 1024 * 1024 + pdf.size() * 3 / 2 + 612u * 792 * 4;
        // The cap is set once the document is open and its page imported (the
        // document holds the file's content itself): from there on, the render
        // has 64 MB, 1.5 times the file and the page surface.
        void* doc = nullptr;
        const int result = RunInChild(
            [&] {
                if (!doc) return 1;
                const bool rendered =
                    pdfRenderPageToImageA(doc, 1, bmp.c_str(), 72, 0, 0, 0, 0, 0, ZORVA_RENDER_BMP) == -1;
                // Nothing may be cut from this page; if anything ever is, it
                // must be told.
                const bool cut = pdfGetErrLogMessageCount(doc) > 0;
                if (cut) std::fprintf(stderr, "%s\n", LastLoggedMessage(doc).c_str());
                pdfDeletePDF(doc);
                return rendered ? (cut ? 3 : 0) : 2;
            },
            [&] { doc = ImportWholeThenCap(file, extra); });
        ASSERT_EQ(result, 0) << "1: not opened, 2: not rendered (or out of memory), 3: something was cut";

        // The picture against an independent renderer of the same file.
        Picture ours, mutool;
        ASSERT_TRUE(ReadBmp24(bmp, ours));
        if (!RenderPageMutool(file, 1, 72, mutool)) {
            if (std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true") FAIL() << "mutool missing";
            GTEST_SKIP() << "mutool not installed";
        }
        CutToCommonArea(ours, mutool);
        EXPECT_GE(Psnr(ours, mutool), 20.0);
    }
}

}  // namespace
