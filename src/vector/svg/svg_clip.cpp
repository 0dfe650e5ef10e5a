#include "vector/svg/svg_converter.h"

namespace zorva {

// Clip paths and masks are not applied yet: the element is only bracketed,
// so whatever it changes in the graphics state stays inside.
void SvgConverter::RenderWithClipMask(const std::string&, const SvgMatrix&, const std::function<void()>& painter) {
    outContent += "q\n";
    painter();
    outContent += "Q\n";
}

}  // namespace zorva

namespace zorva {

bool SvgConverter::GetUrlRefAttr(std::string_view, std::string_view, std::string& id) const {
    id.clear();
    return false;
}
void SvgConverter::EmitClipPathGeometry(int, const SvgMatrix&) {}
void SvgConverter::EmitClipChildGeometry(int, const SvgMatrix&, bool&, int) {}

}  // namespace zorva
