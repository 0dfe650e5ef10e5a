#pragma once

// A snapshot of one image handed to the host as a handle: later changes to
// the document's entry do not reach it. It lives as long as its document.

#include <cstdint>
#include <string>

#include "foundation/zorva_memory.h"

namespace zorva {

class ZorvaImageObj : public ZObject {
public:
    ZorvaImageObj();  // registered in the handle table
    ~ZorvaImageObj() override;

    std::string bytes;
    int32_t handle = 0;  // as given to pdfCreateImageObj (0 stays 0)
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerComponent = 0;
    int32_t components = 0;
    bool jpegPassThrough = false;
    bool interpolate = false;
    float dpiX = 0;
    float dpiY = 0;
};

}  // namespace zorva
