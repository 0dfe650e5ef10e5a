// Stand-in: the decoder helper replaces this body.

#include "images/image_loader.h"

namespace zorva {

bool LoadTiff(const uint8_t*, size_t, ZorvaLoadedImage&, int32_t) { return false; }

}  // namespace zorva
