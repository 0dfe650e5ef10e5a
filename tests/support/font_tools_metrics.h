#pragma once

// Vertical and horizontal metrics of a font program as fontTools reads
// them, for checking the metrics the engine writes and renders with.

#include <string>
#include <vector>

namespace testsupport {

struct FontToolsFaceMetrics {
    long unitsPerEm = 0, ascender = 0;
    std::vector<long> advanceHeights, advanceWidths;  // per character of the text
};

// The first face's metrics for each character of text; empty vectors when
// python3 or fontTools cannot read the program.
FontToolsFaceMetrics FontToolsMetrics(const std::string& program, const std::u16string& text);

}  // namespace testsupport
