// The mesh painter over hostile data: the first bytes choose the mesh type,
// bit widths, colour mode, Decode ranges and placement (valid values and a
// few the painter must refuse), the rest is the packed mesh data. Each input
// is painted twice: by the sh operator of a small page, and alone on a
// small surface. Both must end, within the painter's budget.
//
//   build-fuzz-T/fuzz/fuzz_mesh_shading -max_total_time=300 /tmp/mesh-found fuzz/mesh_shading
// Inputs that once crashed go into fuzz/mesh_shading/, replayed by the
// test suite.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "render/page_renderer.h"
#include "render/pdf_function.h"
#include "render/renderer.h"

namespace {

constexpr size_t kHeader = 10;

const std::shared_ptr<const zorva::PdfFunction>& Tint() {
    // Two tints in, four values out: grey, RGB and CMYK readings all find
    // enough outputs.
    static const std::shared_ptr<const zorva::PdfFunction> fn =
        zorva::PdfFunction::NewType4({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1}, "{ 2 copy add 2 div 0.5 }");
    return fn;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    static const int32_t kCoord[] = {1, 2, 4, 8, 12, 16, 24, 32, 0, 3, 33, 64};
    static const int32_t kComp[] = {1, 2, 4, 8, 12, 16, 3, 0};
    static const int32_t kFlag[] = {2, 4, 8, 0, 1};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double ranges[] = {1, 144, 1e6, 1e300, -1e300, 0, nan};
    const zorva::Mat6 placements[] = {
        {1, 0, 0, 1, 0, 0},       {1e5, 0, 0, 1e5, 0, 0}, {0.6, 0.8, -0.8, 0.6, 20, -5},
        {1e-5, 0, 0, 1e-5, 1, 1}, {1, 2, 2, 4, 0, 0},     {nan, 0, 0, 1, 0, 0}};

    zorva::RShading s;
    s.Name = "Sh";
    s.ShadingType = 4 + data[0] % 4;
    s.BitsPerCoordinate = kCoord[data[1] % 12];
    s.BitsPerComponent = kComp[data[2] % 8];
    s.BitsPerFlag = kFlag[data[3] % 5];
    s.VerticesPerRow = data[4] % 70;
    const int mode = data[5] % 3;  // components by count, a function, a tint transform
    s.ValuesPerVertex = mode == 1 ? 1 + data[6] % 2 : 1 + data[6] % 9;
    const double range = ranges[data[7] % 7];
    const zorva::Mat6& ctm = placements[data[8] % 6];
    s.MeshDecode = {0, range, range < 0 ? 0 : -range / 3, range};
    for (int32_t i = 0; i < s.ValuesPerVertex; ++i) {
        s.MeshDecode.push_back(data[9] & 1 ? 1 : 0);
        s.MeshDecode.push_back(data[9] & 2 ? 0.5 : 1);
    }
    if (data[9] & 4) s.MeshDecode.pop_back();  // one number short
    if (mode == 1) {
        s.HasFunction = true;
        for (int k = 0; k < 768; ++k) s.Ramp += static_cast<char>(k * 7);
        if (data[9] & 8) s.Ramp.resize(767);
    } else if (mode == 2) {
        s.MeshTint = Tint();
        s.MeshTintOut = (data[9] >> 4) % 5;
    }
    s.MeshData.assign(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);

    zorva::RenderBundle bundle;
    bundle.Shadings.push_back(s);
    std::string content;
    char cm[160];
    std::snprintf(cm, sizeof cm, "%.17g %.17g %.17g %.17g %.17g %.17g cm ", ctm[0], ctm[1], ctm[2], ctm[3],
                  ctm[4], ctm[5]);
    content = cm;
    if (data[9] & 64) content += "5 5 20 10 re W n ";
    content += "/Sh sh";
    const std::string out = zorva::RenderPageToRGB(content, 40, 30, 20, 15, bundle);
    if (out.size() != 20u * 15u * 3u) std::abort();
    const zorva::MeshTally tally = zorva::PaintMeshOnSurface(s, 60, 45, ctm);
    if (tally.triangles > 8000001) std::abort();
    return 0;
}
