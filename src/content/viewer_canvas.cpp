#include "content/viewer_canvas.h"

namespace zorva {

bool ViewerCreateCanvas(int, int, int64_t& device, int64_t& bitmap) {
    device = 0;
    bitmap = 0;
    return false;
}

void ViewerDestroyCanvas(int64_t, int64_t) {}

bool ViewerHBitmapToBMP(int64_t, std::vector<uint8_t>& out) {
    out.clear();
    return false;
}

}  // namespace zorva
