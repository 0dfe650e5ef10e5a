#pragma once

#include <vector>

namespace zorva {

// Information keys in the engine's fixed enumeration order: the slot order
// of an open-addressing hash table they are inserted into one by one. The
// written /Info keys follow it, so it must be reproduced exactly.
std::vector<int> LegacyInfoKeyOrder(const std::vector<int>& keys);

// The /Info entry name of a key code, or null for codes without one.
const char* InfoKeyName(int key);

}  // namespace zorva
