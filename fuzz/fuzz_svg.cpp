// SVG text over hostile bytes: converted once at its intrinsic size with no
// resource callbacks bound, once into a fixed rectangle with callbacks that
// hand back fixed names (so images, gradients, patterns, masks and groups
// are walked too), and asked for its size and symbol ids.
//
// Seeds are in fuzz/svg/, for example:
//   mkdir -p /tmp/svg-found && cp fuzz/svg/* /tmp/svg-found/
//   build-fuzz/fuzz/fuzz_svg -max_total_time=300 -malloc_limit_mb=512 /tmp/svg-found
// Inputs that once crashed go into fuzz/svg/, replayed by the test suite.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vector/svg/svg_converter.h"

namespace {

zorva::SvgResourceCallbacks FixedNames() {
    zorva::SvgResourceCallbacks c;
    c.extGStateService = [](double, double, int32_t) { return std::string("GS1"); };
    c.imageService = [](const std::string&) { return std::string("Im1"); };
    c.groupService = [](const std::string&, double, double, double, double, double, int32_t) {
        return std::string("q /Fm1 Do Q\n");
    };
    c.shadingService = [](bool, const std::vector<double>&, const std::array<double, 6>&, uint32_t, uint32_t, bool,
                          bool) { return std::string("Sh1"); };
    c.tilingService = [](const std::string&, double, double) { return std::string("Pt1"); };
    c.softMaskService = [](const std::string&, double, double, double, double) { return std::string("GS2"); };
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string svg(reinterpret_cast<const char*>(data), size);
    const zorva::SvgResourceCallbacks none;
    static const zorva::SvgResourceCallbacks named = FixedNames();
    std::string out;
    bool cut = false;
    zorva::SVGToPDF(svg, 0, 0, 0, 0, "F1", none, out, &cut);
    zorva::SVGToPDF(svg, 10, 20, 300, 200, "F1", named, out, &cut);
    double width = 0, height = 0;
    std::vector<std::string> ids;
    zorva::SVGGetInfo(svg, width, height, ids);
    return 0;
}
