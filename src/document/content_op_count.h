#pragma once

// Counting operators in content bytes, shared by the page's own content
// operations and the content questions above the document.

#include <cstdint>
#include <string_view>

namespace zorva {

// The whitespace that separates content tokens.
inline bool IsContentSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Counts a one-character operator of the content: a keyword token equal to
// it, not the same byte inside a string, comment, name or inline image.
int32_t CountContentOp(std::string_view content, char op);

// Marked-content sequences begun (BMC, BDC) and not yet ended (EMC) at the end
// of the content; an EMC with nothing open is ignored.
int32_t OpenMarkedContent(std::string_view content);

}  // namespace zorva
