#pragma once

// Fixed tables of the Compact Font Format that name-keyed programs refer to
// without storing them.

#include <array>
#include <cstdint>
#include <string_view>

namespace zorva {

extern const std::array<std::string_view, 391> kCffStandardStrings;
extern const std::array<int32_t, 256> kCffStandardEncoding;

}  // namespace zorva
