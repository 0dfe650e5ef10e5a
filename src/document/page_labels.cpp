/*
 * Collects page label ranges in the order they are added, reads them back by index, and derives
 * the sorted list without duplicates. Adding never checks for a repeated first page; that is
 * settled only when sorting.
 */
#include "document/page_labels.h"

#include <algorithm>

#include "document/navigation.h"

namespace zorva {

std::vector<PageLabel> SortedPageLabels(const std::vector<PageLabel>& ranges) {
    std::vector<PageLabel> sorted(ranges);
    // The sort must be stable, or ranges with equal first pages could lose their order of adding.
    // Ranges starting at 5, 0, 5 come out as 0 and the second 5.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PageLabel& a, const PageLabel& b) { return a.firstPage < b.firstPage; });
    // Of equal keys keep the last one added: it sits last in its run.
    std::vector<PageLabel> unique;
    unique.reserve(sorted.size());
    for (PageLabel& label : sorted) {
        if (!unique.empty() && unique.back().firstPage == label.firstPage)
            unique.back() = std::move(label);
        else
            unique.push_back(std::move(label));
    }
    return unique;
}

// Returns the new count, which is one more than the index GetPageLabelData takes for this range.
int32_t Navigation::AddPageLabel(uint32_t firstPage, int32_t style, const std::string& prefix,
                                 int32_t firstNumber) {
    auto& ranges = tables.labels.ranges;
    ranges.push_back({firstPage, style, prefix, firstNumber});
    return static_cast<int32_t>(ranges.size());
}

bool Navigation::GetPageLabelData(int32_t index, uint32_t* firstPage, int32_t* style, int32_t* firstNumber,
                                  const char** prefix) {
    *firstPage = 0;
    *style = 0;
    *firstNumber = 0;
    *prefix = nullptr;
    PageLabelTable& table = tables.labels;
    if (index < 0 || static_cast<size_t>(index) >= table.ranges.size()) return false;
    const PageLabel& label = table.ranges[index];
    *firstPage = label.firstPage;
    *style = label.style;
    *firstNumber = label.firstNumber;
    if (!label.prefix.empty()) {
        // The pointer refers to this shared buffer, so the next lookup that finds a prefix
        // overwrites it. An empty prefix is reported as null.
        table.prefixBuffer = label.prefix;
        *prefix = table.prefixBuffer.c_str();
    }
    return true;
}

}  // namespace zorva
