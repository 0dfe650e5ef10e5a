/*
 * Rewrites the name table of a font program with a tag and assembles the program again. When the
 * tables cannot be copied or nothing changes, the input bytes come back.
 */
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "fonts/sfnt_assemble.h"
#include "fonts/sfnt_bytes.h"
#include "fonts/sfnt_repair.h"
#include "fonts/tt_subset.h"

namespace zorva {

// A table set whose counts or offsets do not fit their fields is left as it is.
std::string RetagTTFFamily(std::string_view program, std::string_view tag) try {
    const std::string unchanged(program);
    std::vector<std::pair<uint32_t, std::string>> tables;
    if (!CopySfntTables(program, tables)) return unchanged;
    // Of tables with equal tags the last counts; base() of a reverse iterator is one past its
    // element, hence the prev.
    const auto last = [&](uint32_t t) {
        auto it = std::find_if(tables.rbegin(), tables.rend(), [&](const auto& e) { return e.first == t; });
        return it == tables.rend() ? tables.end() : std::prev(it.base());
    };
    const auto name = last(SfntTag("name"));
    if (name == tables.end() || last(SfntTag("head")) == tables.end()) return unchanged;
    std::string renamed = RetagNameTable(name->second, tag);
    if (renamed == name->second) return unchanged;
    name->second = std::move(renamed);
    return AssembleSfnt(SfntBytes(program).U32(0), std::move(tables));
} catch (const std::range_error&) {
    // The body's locals are gone in this handler, so the copy is made from the parameter.
    return std::string(program);
}

}  // namespace zorva
