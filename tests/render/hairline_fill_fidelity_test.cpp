// Filled rectangles thinner than the sampling grid, as tables draw their
// rules: each must still show, as both readers show it, and not vanish
// when it falls between sample centres. Each row fills one set of rules on
// a generated page, rendered at 150 dpi and held to the fidelity rule
// against `mutool draw` and pdftoppm.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;
// 450 x 150 pixels at kDpi: whole pixels, so page and device grids agree.
constexpr double kPageW = 216, kPageH = 72;

// Rules of the given thickness, one every step points from 2 to 70 along
// the other axis: their offsets against the pixel grid vary.
std::string Rules(bool horizontal, double thickness, double step) {
    std::string out;
    char rect[96];
    for (double v = 2; v < (horizontal ? kPageH : kPageW) - 2; v += step) {
        if (horizontal)
            std::snprintf(rect, sizeof rect, "4 %.3f 208 %.3f re\n", v, thickness);
        else
            std::snprintf(rect, sizeof rect, "%.3f 4 %.3f 64 re\n", v, thickness);
        out += rect;
    }
    return out + "f\n";
}

struct HairlineCase {
    const char* label;
    std::string content;
};

TEST(HairlineFillFidelity, ThinRulesShowAsReadersShowThem) {
    const HairlineCase cases[] = {
        {"horizontal rules of 0.1 pt", "0 g\n" + Rules(true, 0.1, 2.3)},
        {"vertical rules of 0.08 pt", "0 0 0.5 rg\n" + Rules(false, 0.08, 3.1)},
        {"rules of 0.12 pt in a clip", "0 g\n8 8 200 56 re W n\n" + Rules(true, 0.12, 1.7)},
    };
    for (const HairlineCase& c : cases) {
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(path, testsupport::OnePagePdf(kPageW, kPageH, "<< >>", c.content));
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << c.label;
        Picture ours;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << c.label;
        testsupport::ExpectMeetsReaders(c.label, path, kDpi, ours);
    }
}

}  // namespace
