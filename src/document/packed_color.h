#pragma once

#include <cstdint>

namespace zorva {

// Component i (0 = lowest byte: red, cyan or grey) of a packed colour, 0..1.
inline double PackedComponent(uint32_t color, int i) { return ((color >> (8 * i)) & 0xFFu) / 255.0; }

}  // namespace zorva
