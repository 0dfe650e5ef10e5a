#include "report/rpt_svg_export.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "drawing/qr_encode.h"
#include "foundation/number_text.h"
#include "report/rpt_export_text.h"

namespace zorva {

namespace {

std::string Num(double v) { return FloatToStrInv(v); }

// Paint of a rectangle or ellipse: its style's fill and border, or a thin
// black outline when the style gives neither (or there is none).
std::string ShapePaint(const TRptStyle* style) {
    const bool fill = style && style->backColor != kRptNoColor;
    const bool border = style && style->borderWidth > 0;
    if (!fill && !border) return "fill=\"none\" stroke=\"black\" stroke-width=\"0.2\"";
    std::string paint = fill ? "fill=\"#" + LineColorHex(style->backColor) + "\"" : "fill=\"none\"";
    if (border)
        paint += " stroke=\"#" + LineColorHex(style->borderColor) + "\" stroke-width=\"" +
                 Num(style->borderWidth) + "\"";
    else
        paint += " stroke=\"none\"";
    return paint;
}

void AppendLine(std::string& out, double x1, double y1, double x2, double y2, const std::string& rest) {
    out += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) +
           "\"" + rest + "/>";
}

// The markup of one node; empty for nodes SVG does not show.
std::string NodeSvg(const TRptLirNode& n) {
    std::string out;
    switch (n.kind) {
        case kRptLirText: {
            const double f = n.style ? n.style->fontSize : 10;
            out = "<text x=\"" + Num(n.x) + "\" y=\"" + Num(n.y + f * 0.3528) + "\" font-size=\"" +
                  Num(f * 0.3528) + "\">" + RptXmlEscape(n.text) + "</text>";
            break;
        }
        case kRptLirRect:
            if (n.shapeKind == kRptShapeEllipse)
                out = "<ellipse cx=\"" + Num(n.x + n.w / 2) + "\" cy=\"" + Num(n.y + n.h / 2) + "\" rx=\"" +
                      Num(n.w / 2) + "\" ry=\"" + Num(n.h / 2) + "\" " + ShapePaint(n.style) + "/>";
            else
                out = "<rect x=\"" + Num(n.x) + "\" y=\"" + Num(n.y) + "\" width=\"" + Num(n.w) +
                      "\" height=\"" + Num(n.h) + "\" " + ShapePaint(n.style) + "/>";
            break;
        case kRptLirLine: {
            const double s = n.lineWidth > 0 ? n.lineWidth : 0.2;
            std::string rest = " stroke=\"#" + LineColorHex(n.color) + "\" stroke-width=\"" + Num(s) + "\"";
            const std::string dash = SvgDashArray(n.dash, s);
            if (!dash.empty()) rest += " stroke-dasharray=\"" + dash + "\"";
            if (n.cap == 1) rest += " stroke-linecap=\"round\"";
            if (n.cap == 2) rest += " stroke-linecap=\"square\"";
            if (!n.doubleLine) {
                AppendLine(out, n.x, n.y, n.x2, n.y2, rest);
                break;
            }
            double len = std::sqrt((n.x2 - n.x) * (n.x2 - n.x) + (n.y2 - n.y) * (n.y2 - n.y));
            if (len < 0.000001) len = 1;
            const double o = 0.9 * s;
            const double ox = -(n.y2 - n.y) / len * o;
            const double oy = (n.x2 - n.x) / len * o;
            AppendLine(out, n.x + ox, n.y + oy, n.x2 + ox, n.y2 + oy, rest);
            AppendLine(out, n.x - ox, n.y - oy, n.x2 - ox, n.y2 - oy, rest);
            break;
        }
        case kRptLirBarcode: {
            int32_t size = 0;
            const std::string path = RptQrSvgPath(n.text, size);
            if (path.empty()) break;
            const std::string m = IntToStr(size);
            out = "<svg x=\"" + Num(n.x) + "\" y=\"" + Num(n.y) + "\" width=\"" + Num(n.w) + "\" height=\"" +
                  Num(n.h) + "\" viewBox=\"0 0 " + m + " " + m +
                  "\" shape-rendering=\"crispEdges\"><rect width=\"" + m + "\" height=\"" + m +
                  "\" fill=\"#fff\"/><path d=\"" + path + "\" fill=\"#000\"/></svg>";
            break;
        }
        default:
            break;
    }
    return out;
}

void WritePage(const TRptLirDoc& doc, const TRptLirPage& page, const std::string& path) {
    TRptExportFile file(path);
    const std::string w = Num(doc.pageWidth), h = Num(doc.pageHeight);
    file.Write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "mm\" height=\"" + h +
               "mm\" viewBox=\"0 0 " + w + " " + h + "\">\r\n");
    for (int32_t i = 0; i < page.Count(); ++i) {
        const std::string node = NodeSvg(page.nodes[static_cast<size_t>(i)]);
        if (node.empty()) continue;
        file.Write(node);
        file.Write("\r\n");
    }
    file.Write("</svg>\r\n");
    file.Finish();
}

}  // namespace

std::string SvgPagePath(const std::string& path, int32_t page) {
    const std::string suffix = "_p" + IntToStr(page);
    const size_t dot = path.rfind('.');
    const size_t sep = path.find_last_of("/\\:");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

void RptExportSvgFile(const TRptLirDoc& doc, const std::string& path) {
    std::vector<std::string> written;
    try {
        for (int32_t k = 0; k < doc.PageCount(); ++k) {
            const std::string file = k == 0 ? path : SvgPagePath(path, k + 1);
            WritePage(doc, *doc.Page(k), file);
            written.push_back(file);
        }
    } catch (...) {
        // The failing page removed itself; the earlier ones go too.
        for (const std::string& file : written) std::remove(file.c_str());
        throw;
    }
}

std::string SvgDashArray(TRptLineDash dash, double width) {
    const double x = width > 0.3 ? width : 0.3;
    switch (dash) {
        case kRptDashDot:
            return Num(x) + "," + Num(2.2 * x);
        case kRptDashDash:
            return Num(4.5 * x) + "," + Num(2.8 * x);
        case kRptDashDashDot:
            return Num(4.5 * x) + "," + Num(2.4 * x) + "," + Num(0.6 * x) + "," + Num(2.4 * x);
        default:
            return {};
    }
}

std::string LineColorHex(PackedColor colour) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%.2x%.2x%.2x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return hex;
}

std::string RptQrSvgPath(const std::string& text, int32_t& size) {
    size = 0;
    QRMatrix qr;
    if (!QREncode(text, 1, -1, -1, qr)) return {};
    const int32_t m = qr.size;
    size = m + 8;
    std::string path;
    for (int32_t r = 0; r < m; ++r)
        for (int32_t c = 0; c < m; ++c)
            if (qr.modules[static_cast<size_t>(r) * static_cast<size_t>(m) + static_cast<size_t>(c)])
                path += "M" + IntToStr(c + 4) + " " + IntToStr(r + 4) + "h1v1h-1z";
    return path;
}

}  // namespace zorva
