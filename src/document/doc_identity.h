#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zorva {

// Extra catalog entries of the document being built; they live in the
// document content, so a new document starts without them.
struct DocIdentityTables {
    // Extra catalog entries in the order first given; a repeated key keeps
    // its place and takes the new value.
    std::vector<std::pair<std::string, std::string>> catalogEntries;
};

}  // namespace zorva
