#pragma once

#include <cstdint>

namespace zorva {

// One annotation of the document's annotation table, kept in creation order.
// The page-list operations move or drop annotations with their pages.
struct Annot {
    uint32_t handle = 0;
    int32_t page = -1;  // 0-based page index; -1 = on no page
};

}  // namespace zorva
