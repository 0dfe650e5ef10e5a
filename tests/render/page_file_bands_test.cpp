// A page written to a BMP file band by band, bottom band first, holds the
// bytes the writers give for the picture of the whole page.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "images/page_render_seam.h"
#include "images/raster_writers.h"
#include "render/assembly/render_file.h"
#include "render/page_renderer.h"
#include "render/render_resources.h"
#include "support/oracle.h"

namespace {

using testsupport::TempDir;

// One graphics state: half-transparent fills multiplied over what is below.
zorva::RenderBundle TranslucentBundle() {
    zorva::RenderBundle b;
    zorva::RGState state;
    state.Name = "HalfMul";
    state.FillAlpha = 0.5;
    state.BlendMode = 12;  // Multiply
    b.GStates.push_back(state);
    return b;
}

zorva::ImgOutPath PathOf(const std::string& name) {
    zorva::ImgOutPath p;
    p.path = name;
    return p;
}

// Shapes on fractional edges, a stroke under a turned matrix, a clip, a
// translucent fill and a blend over what is below, on a page whose height
// is no multiple of the bands.
TEST(PageFileBands, BottomUpBandsWriteTheWholePicturesBytes) {
    const std::string content =
        "0.2 0.5 0.9 rg 10.3 12.7 180.4 90.9 re f\n"
        "q 0.8 0.6 -0.6 0.8 100.5 20.25 cm 0 0 0 RG 2.5 w 0 0 m 120 3 l 60 80 l h S Q\n"
        "q 30.5 30.5 m 200 40 l 120 130 l h W n 0.9 0.3 0.1 rg 0 0 216 144 re f Q\n"
        "q /HalfMul gs 0 0.6 0.2 rg 50 5 100 130 re f 1 1 0 rg 5.5 60.5 205 20 re f Q\n";
    const zorva::RenderBundle bundle = TranslucentBundle();
    const int w = 451, h = 301;
    const zorva::RenderView view{0, 0, 216, 144};
    zorva::RenderOptions whole;
    whole.viewW = 216;
    whole.viewH = 144;
    const std::string rgb = zorva::RenderPageToRGB(content, 216, 144, w, h, bundle, whole);
    ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
    TempDir dir;
    ASSERT_TRUE(zorva::WriteBMP24(PathOf(dir.Path("colour.bmp")), rgb, w, h));
    ASSERT_TRUE(zorva::WriteBMP8Gray(PathOf(dir.Path("grey.bmp")),
                                     zorva::RGB24ToGray8(reinterpret_cast<const uint8_t*>(rgb.data()), w, h), w,
                                     h));
    const std::string colour = testsupport::ReadFile(dir.Path("colour.bmp"));
    const std::string grey = testsupport::ReadFile(dir.Path("grey.bmp"));
    for (const int rows : {1, 7, 64, 300, 0}) {
        for (const bool inGrey : {false, true}) {
            const std::string name = dir.Path("bands.bmp");
            const zorva::ImgOutPath out = PathOf(name);
            std::string why;
            ASSERT_TRUE(zorva::WritePageBmpInBands(content, 216, 144, w, h, bundle, view, inGrey, out, rows, why))
                << why;
            EXPECT_TRUE(testsupport::ReadFile(name) == (inGrey ? grey : colour))
                << "bands of " << rows << " rows, " << (inGrey ? "grey" : "colour");
        }
    }
}

// A picture the renderer refuses creates no file: content this long is
// drawn whole, and a whole surface of this size is too large.
TEST(PageFileBands, RefusedPageMakesNoFile) {
    TempDir dir;
    const std::string name = dir.Path("huge.bmp");
    std::string why;
    const std::string content = "0 0 1 rg 0 0 10 10 re f\n" + std::string(size_t{1} << 19, ' ');
    EXPECT_FALSE(zorva::WritePageBmpInBands(content, 100, 100, 10000, 6000,
                                            zorva::RenderBundle{}, zorva::RenderView{0, 0, 100, 100}, false,
                                            PathOf(name), 0, why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace
