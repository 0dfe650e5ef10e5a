// Arbitrary code-block data through the tier-1 decoder under every style:
// a short header picks the geometry, plane count, style and segment split,
// the rest is the codeword bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "images/j2k_entropy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const int width = 1 + data[0] % 64;
    const int height = 1 + data[1] % 64;
    const int orientation = data[2] % 3;
    const int planes = data[3] % 33;
    const int style = data[4] & 0x3F;
    const int segments = 1 + data[5] % 16;
    size_t at = 6;
    // Each segment: a length byte and a pass-count byte.
    std::vector<zorva::T1Segment> segs;
    for (int i = 0; i < segments && at + 2 <= size; ++i, at += 2) {
        zorva::T1Segment seg;
        seg.length = data[at];
        seg.passes = data[at + 1] % 40;
        segs.push_back(seg);
    }
    const std::string_view body(reinterpret_cast<const char*>(data) + at, size - at);
    size_t start = 0;
    for (zorva::T1Segment& seg : segs) {
        seg.start = start;
        start += seg.length;  // the last ones may reach past the body
    }
    std::vector<int32_t> out;
    int passes = 0;
    if (!zorva::T1DecodeSegments(body, segs, width, height, orientation, planes, style, out, passes))
        __builtin_trap();
    if (out.size() != size_t(width) * size_t(height) || passes < 0 || passes > 3 * planes) __builtin_trap();
    return 0;
}
