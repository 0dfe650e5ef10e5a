#include "vector/svg/svg_converter.h"

namespace zorva {

void SvgConverter::RenderText(int, const TSt&) {}
void SvgConverter::RenderImage(int, const TSt&) {}
std::string DecodeSvgBase64(std::string_view) { return {}; }
std::string EncodeSvgText(std::string_view) { return {}; }

}  // namespace zorva
