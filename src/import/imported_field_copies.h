#pragma once

// The copies an import made of fields above their widgets, kept per
// document so that later pages of the same import file find them.

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "foundation/pdf_object.h"

namespace zorva {

struct ImportedFieldCopy {
    uint32_t objNum = 0;  // pool number
    uint32_t handle = 0;  // field record; 0 when imports register no fields
    IPtr<IPdfDict> dict;  // the pooled dictionary, whose /Kids grows
};

// (serial of the import file, generation, source object number).
using ImportedFieldKey = std::tuple<uint32_t, uint32_t, uint32_t>;

struct ImportedFieldCopies {
    std::map<ImportedFieldKey, ImportedFieldCopy> copies;
    // Widgets placed so far, by the same key.
    std::set<ImportedFieldKey> placed;
    std::unordered_map<uint32_t, uint32_t> generation;  // serial -> generation
};

}  // namespace zorva
