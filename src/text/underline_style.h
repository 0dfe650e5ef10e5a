#pragma once

// How underlines under text lines are stroked. The switch, width and
// distance live with the other text settings; this is the rest.

#include <array>
#include <string>

namespace zorva {

struct UnderlineStyle {
    int colorMode = -1;  // 0 RGB, 1 CMYK, 2 separation, else the current fill colour
    std::array<double, 3> rgb{0, 0, 0};
    std::array<double, 4> cmyk{0, 0, 0, 0};
    std::string sepName;
    double sepTint = 0;
    std::string customDash;  // dash numbers as written between the brackets
    double customDashPhase = 0;
    double dashOn = 0;
    double dashOff = 0;
};

}  // namespace zorva
