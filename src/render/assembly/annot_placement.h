#pragma once

// Placing an appearance form on its annotation rectangle: the form's box
// through its matrix, stretched and moved onto the rectangle, and the call
// " q sx 0 0 sy e f cm /Name Do Q" that paints it there. Shared by the
// appearances of imported pages and those of the document's own
// annotations, which write their numbers to different precisions.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// The scale and offset of the placing cm.
struct AppearancePlacement {
    double sx = 1, sy = 1, e = 0, f = 0;
};

// Where a form of box bbox and matrix m lands on rect (corners in any
// order, so a swapped rectangle does not mirror the form). nullopt when the
// transformed box has no width or height or a number is not finite.
std::optional<AppearancePlacement> PlaceAppearanceH(const std::array<double, 4>& bbox,
                                                    const std::array<double, 6>& m,
                                                    const std::array<double, 4>& rect);

// Appends " q sx 0 0 sy e f cm /name Do Q" with the numbers as printf's
// "%.<precision>g" writes them, locale-free. With plain set, a number that
// would need an exponent is written in plain content-number form instead.
void AppendPlacedFormCallH(std::string& out, const AppearancePlacement& p, std::string_view name,
                           int precision, bool plain);

}  // namespace zorva
