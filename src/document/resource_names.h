#pragma once

// Names the document's own resources must not take from pages and
// templates brought in from other files.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

// Resource names of one category that imported pages and templates use.
std::set<std::string> ImportedResNames(const TRuzuvAduDoc& doc, const char* category);

// "GS" + the first number from start that is not in used; used also takes
// the aliases of the document's own graphics states when it is not empty.
std::string NextFreeGSAliasAmong(std::set<std::string> used, const std::vector<std::string>& ownAliases,
                                 int32_t start);

}  // namespace zorva
