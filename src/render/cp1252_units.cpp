#include "render/cp1252_units.h"

#include <array>
#include <cstddef>

#include "foundation/codepage.h"

namespace zorva {

namespace {

struct Cp1252Table {
    std::array<char16_t, 256> unit{};
    std::array<bool, 256> mapped{};

    Cp1252Table() {
        // The code page is single-byte and stateless: a string converts to
        // the units of its bytes, one each, or not at all.
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            char16_t u = 0;
            mapped[static_cast<size_t>(b)] = ZorvaMultiByteToWideChar(1252, 0, &c, 1, &u, 1) == 1;
            unit[static_cast<size_t>(b)] = u;
        }
    }
};

}  // namespace

bool Cp1252Unit(uint8_t b, char16_t& unit) {
    static const Cp1252Table table;
    unit = table.unit[b];
    return table.mapped[b];
}

}  // namespace zorva
