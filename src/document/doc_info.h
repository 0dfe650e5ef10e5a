#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// Information keys in the engine's fixed enumeration order: the slot order
// of an open-addressing hash table they are inserted into one by one. The
// written /Info keys follow it, so it must be reproduced exactly.
std::vector<int> LegacyInfoKeyOrder(const std::vector<int>& keys);

// The /Info entry name of a key code, or null for codes without one.
const char* InfoKeyName(int key);

// Host UTF-16 as an information value: Latin-1 bytes when every unit fits
// in one, else a PDF text string (FE FF and UTF-16BE) so nothing is lost.
std::string InfoValueFromU16(std::u16string_view text);

// An information value as UTF-16: a PDF text string is decoded, anything
// else is taken as Latin-1.
std::u16string InfoValueToU16(std::string_view value);

}  // namespace zorva
