#include "vector/svg/svg_converter.h"

namespace zorva {

void SvgConverter::EmitPaint(const TSt&, bool, bool, double, double, double, double) {}
std::string SvgConverter::ResolveGradientAlias(const std::string&, double, double, double, double,
                                               const SvgMatrix&, double& opacity) {
    opacity = 1;
    return {};
}
std::string SvgConverter::ResolvePatternAlias(const std::string&, double, double, double, double,
                                              const SvgMatrix&) {
    return {};
}

}  // namespace zorva
