#pragma once

// Buffers and state of the content questions and document operations that
// belong to the document being built.

#include <cstdint>
#include <string>

namespace zorva {

struct ContentOpTables {
    // Label of the last number format read, as handed out to the host.
    std::string numberFormatLabel;
    std::u16string numberFormatLabelW;
    // Pixel size of the last off-screen canvas the viewer service made.
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
};

}  // namespace zorva
