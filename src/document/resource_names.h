#pragma once

// Names the document's own resources must not take from pages and
// templates brought in from other files.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

// Resource names of one category ("Font", "XObject", "ExtGState", ...) that
// imported pages and imported templates use; empty when there are none.
// Lazily imported pages are filled first. Kept until the page count, the
// imported-object pool's size or the template count changes.
std::set<std::string> ImportedResNames(TRuzuvAduDoc& doc, const char* category);

// prefix + the first number from start that is not in used; used also takes
// ownAliases when it is not empty. Without imported names (used empty) the
// number asked for is taken as it is.
std::string NextFreeAliasAmong(const std::string& prefix, std::set<std::string> used,
                               const std::vector<std::string>& ownAliases, int64_t start);

// "GS" + the first number from start that is not in used; used also takes
// the aliases of the document's own graphics states when it is not empty.
std::string NextFreeGSAliasAmong(std::set<std::string> used, const std::vector<std::string>& ownAliases,
                                 int32_t start);

}  // namespace zorva
