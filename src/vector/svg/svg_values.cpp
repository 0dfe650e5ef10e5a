#include "vector/svg/svg_values.h"

#include "vector/svg/svg_converter.h"

namespace zorva {

bool ParseColor(std::string_view, double&, double&, double&, bool& none) {
    none = false;
    return false;
}
bool TryParseLength(std::string_view, double, double& value) {
    value = 0;
    return false;
}
SvgMatrix SvgConverter::ParseTransform(std::string_view) { return kSvgIdentity; }

}  // namespace zorva
