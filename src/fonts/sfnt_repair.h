#pragma once

// Repairs applied to embedded TrueType programs before they are rendered:
// a Windows character map where the program lacks one, and a family name of
// its own. Each returns an unchanged copy of the input when it cannot apply.

#include <string>
#include <string_view>

namespace zorva {

// A copy with a (3,0) symbol cmap subtable whenever one can be built from
// the program's other single-byte maps (codes reachable as U+F000 + code).
std::string EnsureTTFCmap(std::string_view program);
// True when the program has a (3,1) or (3,10) encoding record.
bool TTFHasWinUnicodeCmap(std::string_view program);
// The family, full and PostScript names prefixed by tag and "+".
std::string RetagTTFFamily(std::string_view program, std::string_view tag);

}  // namespace zorva
