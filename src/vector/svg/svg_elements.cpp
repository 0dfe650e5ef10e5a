#include "vector/svg/svg_converter.h"

namespace zorva {

void SvgConverter::RenderElement(int, TSt) {}
void SvgConverter::ApplyStyleAttr(const std::string&, TSt&) {}
void SvgConverter::ConcatTransformAttr(const std::string&, TSt&) {}
void SvgConverter::RenderShape(int, TSt) {}

}  // namespace zorva
