#pragma once

// Counting operators in content bytes, shared by the page's own content
// operations and the content questions above the document.

#include <cstdint>
#include <string_view>

namespace zorva {

// The whitespace that separates content tokens.
inline bool IsContentSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Counts a one-character operator standing alone between whitespace,
// outside literal strings.
int32_t CountContentOp(std::string_view content, char op);

}  // namespace zorva
