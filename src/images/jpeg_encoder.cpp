// Baseline JPEG encoder (being written).

#include "images/image_loader.h"
#include "images/raster_writers.h"

namespace zorva {

bool EncodeJPEG24(const uint8_t*, int32_t, int32_t, int32_t, int32_t, std::string& out) {
    out.clear();
    return false;
}

bool WriteJPEG24(const ImgOutPath& path, const std::string&, int32_t, int32_t, int32_t) {
    path.failure = "JPEG output is being written";
    return false;
}

}  // namespace zorva
