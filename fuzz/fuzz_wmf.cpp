// WMF bytes, placeable or plain, over hostile input: converted at the
// picture's own size without an image callback, and into a fixed rectangle
// with a default extent and an image callback that names every bitmap; the
// extent and picture-box queries run too.
//
// Seeds are in fuzz/wmf/, for example:
//   mkdir -p /tmp/wmf-found && cp fuzz/wmf/* /tmp/wmf-found/
//   build-fuzz/fuzz/fuzz_wmf -max_total_time=300 -malloc_limit_mb=512 /tmp/wmf-found
// Inputs that once crashed go into fuzz/wmf/, replayed by the test suite.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vector/wmf/wmf_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view wmf(reinterpret_cast<const char*>(data), size);
    const zorva::MetafileImageCallback none;
    const zorva::MetafileImageCallback named = [](const std::string&) { return std::string("Im1"); };
    std::string out;
    zorva::WMFToPDF(wmf, 0, 0, 0, 0, "F1", none, 0, out);
    zorva::WMFToPDF(wmf, 10, 20, 300, 200, "F1", named, 0, out, 640, 480);
    double left = 0, top = 0, right = 0, bottom = 0;
    zorva::WMFPictureBox(wmf, 100, 100, left, top, right, bottom);
    int32_t width = 0, height = 0, units = 0;
    zorva::WMFGetExtent(wmf, width, height, units);
    return 0;
}
