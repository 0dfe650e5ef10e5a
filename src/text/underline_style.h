#pragma once

// How underlines under text lines are stroked. The switch, width and
// distance live with the other text settings; this is the rest.

#include <array>
#include <string>
#include <vector>

namespace zorva {

struct UnderlineStyle {
    int colorMode = -1;  // 0 RGB, 1 CMYK, 2 separation, else the current fill colour
    std::array<double, 3> rgb{0, 0, 0};
    std::array<double, 4> cmyk{0, 0, 0, 0};
    std::string sepName;
    double sepTint = 0;
    std::vector<double> customDash;  // parsed from the host's dash text
    double customDashPhase = 0;
    double dashOn = 0;
    double dashOff = 0;
};

}  // namespace zorva
