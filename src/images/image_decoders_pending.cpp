// Formats whose decoders this build does not carry. Each loader answers as
// a decoder does for data it cannot read, so such files and buffers are
// refused like any undecodable image and callers take their fallbacks.

#include "images/image_loader.h"

namespace zorva {

bool J2KDecode(const std::string&, std::string& output, int32_t&, int32_t&, int32_t&, int32_t&, int32_t) {
    output.clear();
    return false;
}

}  // namespace zorva
