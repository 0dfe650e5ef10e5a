#pragma once

#include <cstdint>
#include <string_view>

namespace zorva {

// Counts a one-character operator standing alone between whitespace,
// outside literal strings.
int32_t CountContentOp(std::string_view content, char op);

}  // namespace zorva
