#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

// One numbering range; firstPage is the 0-based key of the number tree.
struct PageLabel {
    uint32_t firstPage = 0;
    int32_t style = 0;  // 0 D, 1 R, 2 r, 3 A, 4 a, other: prefix only
    std::string prefix;
    int32_t firstNumber = 0;
};

struct PageLabelTable {
    std::vector<PageLabel> ranges;  // insertion order
    std::string prefixBuffer;
};

// The ranges as a number tree needs them: ascending first pages, the range
// added last winning when two start on the same page.
std::vector<PageLabel> SortedPageLabels(const std::vector<PageLabel>& ranges);

}  // namespace zorva
