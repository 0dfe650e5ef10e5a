#include "vector/svg/svg_converter.h"

#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"

namespace zorva {

void SvgConverter::AppendNum(double v) { outContent += FloatToFixedInv(ClampContentNumber(v), 3); }

void SvgConverter::AppendPoint(const SvgMatrix& ctm, double x, double y) {
    double ox = 0, oy = 0;
    SvgMapPoint(ctm, x, y, ox, oy);
    AppendNum(ox);
    outContent += ' ';
    AppendNum(oy);
    outContent += ' ';
}

bool SvgConverter::Run(const std::string&, double, double, double, double, std::string& out) {
    out.clear();
    return false;
}
SvgViewportFit SvgConverter::FitViewport(std::string_view, double, double, double, double, double, double,
                                         bool, bool) {
    return {};
}
void ResolveIntrinsicSize(std::string_view, double, double, bool, double& width, double& height) {
    width = height = 0;
}
bool SVGToPDF(const std::string& svg, double x, double y, double width, double height,
              const std::string& textFontAlias, const SvgResourceCallbacks& services, std::string& out,
              bool* budgetCut) {
    SvgConverter conv;
    conv.textFontAlias = textFontAlias;
    conv.services = services;
    bool ok = conv.Run(svg, x, y, width, height, out);
    if (budgetCut) *budgetCut = conv.elementBudgetCut;
    return ok;
}
bool SVGGetInfo(const std::string&, double& width, double& height, std::vector<std::string>& symbolIds) {
    width = height = 0;
    symbolIds.clear();
    return false;
}

}  // namespace zorva
