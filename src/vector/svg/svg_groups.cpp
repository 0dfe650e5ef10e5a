#include "vector/svg/svg_converter.h"

namespace zorva {

void SvgConverter::ParseGroupOpacityBlend(const std::string&, double& opacity, int& blend) {
    opacity = 1;
    blend = 0;
}
void SvgConverter::RenderSubtreeMaybeGrouped(double, int, const std::function<void()>& body) { body(); }
void SvgConverter::RenderGroup(int, const TSt&) {}
void SvgConverter::RenderUse(int, const TSt&) {}
void SvgConverter::RenderNestedSvg(int, const TSt&) {}
int32_t MapBlendModeName(std::string_view) { return 0; }

}  // namespace zorva
