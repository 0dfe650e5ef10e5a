// The pen of a stroke is a circle of the line width in user space: under a
// matrix that scales unevenly or skews, the device stroke is that circle's
// ellipse, and caps, joins and dashes are drawn in the same space. Each row
// strokes one path under one matrix on a generated page, rendered at
// 150 dpi and held to the fidelity rule against `mutool draw` and pdftoppm.

#include <gtest/gtest.h>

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

struct PenCase {
    const char* label;
    const char* matrix;  // cm before the stroke
    const char* style;   // w, J, j, d
    const char* path;
};

// A square ring and a diagonal: the pen's width shows across each side.
const char* const kRing = "4 4 m 24 4 l 24 14 l 4 14 l h S 30 4 m 44 14 l S";
// Open zigzag: joins at each turn, caps at both ends.
const char* const kZigzag = "4 4 m 14 14 l 24 4 l 34 14 l 44 4 l S";

const PenCase kCases[] = {
    {"wide in x", "4 0 0 1 0 10", "3 w", kRing},
    {"wide in y", "1 0 0 4 10 2", "2 w", kRing},
    {"skewed", "2 0 1.5 2 4 6", "2.5 w", kRing},
    {"round caps and joins, uneven", "4 0 0 1.5 5 20", "4 w 1 J 1 j", kZigzag},
    {"square caps, miter joins, skewed", "2 0 1.2 2 4 8", "3 w 2 J 0 j", kZigzag},
    {"dashes, uneven", "4 0 0 1 0 20", "2 w [4 2] 0 d 0 J", "4 4 m 44 4 l 4 14 m 44 14 l S"},
    {"rotated and uneven", "2.1 2.1 -0.5 0.5 90 5", "3 w 1 J", kZigzag},
};

TEST(StrokePenShapeFidelity, PenIsAnEllipseOnTheDevice) {
    for (const PenCase& c : kCases) {
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        const std::string content =
            std::string("0 0 0.6 RG q ") + c.matrix + " cm " + c.style + " " + c.path + " Q\n";
        testsupport::WriteFile(path, testsupport::OnePagePdf(kPageW, kPageH, "<< >>", content));
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << c.label;
        Picture ours;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << c.label;
        testsupport::ExpectMeetsReaders(c.label, path, kDpi, ours);
    }
}

}  // namespace
