#pragma once

// A page as a reader shows it: turned by its /Rotate and starting at its
// media box's corner. Decorations are laid out in this frame and mapped
// back onto the page, so they stand upright at the edges the reader sees.

#include <array>

namespace zorva {

class TRuzuvAduPage;

struct ShownPage {
    double width = 0;
    double height = 0;
    // Maps the shown frame into the page's own coordinates ("cm" operands).
    std::array<double, 6> toPage{1, 0, 0, 1, 0, 0};
    bool identity = true;
};

ShownPage ShownPageOf(const TRuzuvAduPage& page);

}  // namespace zorva
