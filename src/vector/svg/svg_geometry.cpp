#include "vector/svg/svg_converter.h"

namespace zorva {

void SvgConverter::MeasurePoint(double, double) {}
void SvgConverter::MoveTo(const SvgMatrix&, double, double) {}
void SvgConverter::LineTo(const SvgMatrix&, double, double) {}
void SvgConverter::CurveTo(const SvgMatrix&, double, double, double, double, double, double) {}
void SvgConverter::EmitEllipse(const SvgMatrix&, double, double, double, double) {}
void SvgConverter::EmitPath(const SvgMatrix&, std::string_view, double& minX, double& minY, double& maxX,
                            double& maxY) {
    minX = minY = maxX = maxY = 0;
}
void SvgConverter::TrackMoveTo(double, double) {}
void SvgConverter::TrackLineTo(double, double) {}
void SvgConverter::PlaceMarkers(const TSt&, std::vector<MarkerVert>) {}

}  // namespace zorva
