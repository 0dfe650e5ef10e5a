#pragma once

// Where the file writers of the exports put their file: 8-bit paths as
// given, UTF-16 paths opened by their UTF-8 name.

#include <cstdint>

#include "capi/export_frame.h"
#include "images/raster_writers.h"

namespace zorva {

inline ImgOutPath OutPath(const char* path) {
    ImgOutPath out;
    out.path = NarrowText(path);
    return out;
}

inline ImgOutPath OutPath(const uint16_t* path) {
    ImgOutPath out;
    out.fromWide = true;
    out.widePathUtf8 = Utf8Text(path);
    return out;
}

}  // namespace zorva
