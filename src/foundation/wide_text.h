#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

// Copies zero-terminated host UTF-16 into an owned string; null is empty.
std::u16string U16FromHost(const uint16_t* text);

// Copies zero-terminated host 8-bit text into an owned string; null is empty.
std::string BytesFromHost(const char* text);

// Each UTF-16 unit becomes one byte, its low 8 bits: the boundary rule for
// W-form text handed to operations that keep 8-bit text.
std::string WideToNarrow(std::u16string_view text);

}  // namespace zorva
