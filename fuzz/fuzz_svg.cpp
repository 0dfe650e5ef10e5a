// SVG text over hostile bytes: converted once at its intrinsic size and once
// into a fixed rectangle, with no resource callbacks bound, and asked for its
// size and symbol ids.
//
// Seeds are in fuzz/svg/, for example:
//   mkdir -p /tmp/svg-found && cp fuzz/svg/* /tmp/svg-found/
//   build-fuzz/fuzz/fuzz_svg -max_total_time=300 -malloc_limit_mb=512 /tmp/svg-found
// Inputs that once crashed go into fuzz/svg/, replayed by the test suite.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vector/svg/svg_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string svg(reinterpret_cast<const char*>(data), size);
    const zorva::SvgResourceCallbacks none;
    std::string out;
    bool cut = false;
    zorva::SVGToPDF(svg, 0, 0, 0, 0, "F1", none, out, &cut);
    zorva::SVGToPDF(svg, 10, 20, 300, 200, "F1", none, out, &cut);
    double width = 0, height = 0;
    std::vector<std::string> ids;
    zorva::SVGGetInfo(svg, width, height, ids);
    return 0;
}
