// Stand-in: the decoder helper replaces this body.

#include "images/image_loader.h"

namespace zorva {

bool LoadPng(const uint8_t*, size_t, ZorvaLoadedImage&) { return false; }

}  // namespace zorva
