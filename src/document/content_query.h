#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// Counts a one-character operator standing alone between whitespace,
// outside literal strings.
int32_t CountContentOp(std::string_view content, char op);

// True when a colour operator of the content sets a chromatic colour; with
// countGray, a gray level strictly between black and white counts too.
bool ContentSetsColor(std::string_view content, bool countGray);

// True when a unit is a Hebrew or Arabic letter or presentation form.
bool HasBidiUnit(std::u16string_view text);

// "GS" + the first number from start that is not in used; used also takes
// the aliases of the document's own graphics states when it is not empty.
std::string NextFreeGSAliasAmong(std::set<std::string> used, const std::vector<std::string>& ownAliases,
                                 int32_t start);

}  // namespace zorva
