/*
 * Turns a laid-out report into an HTML page stream, one fixed-size box per page with its nodes
 * positioned absolutely inside. RptExportHtmlFile writes the frame and walks pages and nodes;
 * NodeHtml picks the markup by node kind and returns it as a string. Text, rectangles and straight
 * lines become styled div elements, while QR symbols and slanted lines become inline SVG. Only the
 * export function touches the file.
 */
#include "report/rpt_html_export.h"

#include <algorithm>
#include <cmath>

#include "foundation/number_text.h"
#include "report/rpt_export_text.h"
#include "report/rpt_svg_export.h"

namespace zorva {

namespace {

std::string Num(double v) { return FloatToStrInv(v); }
std::string Mm(double v) { return FloatToStrInv(v) + "mm"; }

// Ends without a semicolon, so callers that append declarations must put one first.
std::string Box(const TRptLirNode& n) {
    return "position:absolute;left:" + Mm(n.x) + ";top:" + Mm(n.y) + ";width:" + Mm(n.w) +
           ";height:" + Mm(n.h);
}

std::string TextCss(const TRptStyle* s) {
    if (!s) return "font:10pt Helvetica;";
    // The font name comes from the report definition; escaped so that a
    // quote in it cannot end the style attribute.
    std::string css = "font-size:" + Num(s->fontSize) + "pt;font-family:" + RptXmlEscape(s->fontName) +
                      ";color:#" + LineColorHex(s->textColor) + ";";
    if (s->bold) css += "font-weight:bold;";
    if (s->italic) css += "font-style:italic;";
    if (s->underline) css += "text-decoration:underline;";
    if (s->backColor != kRptNoColor) css += "background:#" + LineColorHex(s->backColor) + ";";
    if (s->hAlign == kRptHAlignCenter) css += "text-align:center;";
    if (s->hAlign == kRptHAlignRight) css += "text-align:right;";
    return css;
}

// A rectangle with neither fill nor border gets a thin black frame, as it would be invisible
// otherwise. The ellipse rounding is added after that test so that it does not suppress the frame.
std::string RectCss(const TRptLirNode& n) {
    std::string css;
    if (const TRptStyle* s = n.style) {
        if (s->backColor != kRptNoColor) css += "background:#" + LineColorHex(s->backColor) + ";";
        if (s->borderWidth > 0)
            css += "border:" + Mm(s->borderWidth) + " solid #" + LineColorHex(s->borderColor) + ";";
    }
    if (css.empty()) css = "border:1px solid #000;";
    if (n.shapeKind == kRptShapeEllipse) css += "border-radius:50%;";
    return css;
}

// The coordinate yy is the line's centre, but a top border grows downwards from the box's edge,
// hence the shift by half the width: at 10 with width 0.2 the border covers 9.9 to 10.1.
std::string HorizontalPiece(double left, double yy, double length, double s, const std::string& edge) {
    return "<div style=\"position:absolute;left:" + Mm(left) + ";top:" + Mm(yy - s / 2) +
           ";width:" + Mm(length) + ";height:0;border-top:" + edge + "\"></div>\r\n";
}

std::string VerticalPiece(double xx, double top, double length, double s, const std::string& edge) {
    return "<div style=\"position:absolute;left:" + Mm(xx - s / 2) + ";top:" + Mm(top) +
           ";width:0;height:" + Mm(length) + ";border-left:" + edge + "\"></div>\r\n";
}

std::string BarcodeHtml(const TRptLirNode& n) {
    int32_t size = 0;
    const std::string path = RptQrSvgPath(n.text, size);
    // Without a symbol path the node's place is still shown, as a dashed box with the text to be
    // encoded.
    if (path.empty())
        return "<div style=\"" + Box(n) +
               ";border:1px dashed #888;font-size:6pt\">QR:" + RptHtmlEscape(n.text) + "</div>\r\n";
    const std::string m = IntToStr(size);
    return "<svg style=\"" + Box(n) + "\" viewBox=\"0 0 " + m + " " + m +
           "\" shape-rendering=\"crispEdges\"><rect width=\"" + m + "\" height=\"" + m +
           "\" fill=\"#fff\"/><path d=\"" + path + "\" fill=\"#000\"/></svg>\r\n";
}

std::string NodeHtml(const TRptLirDoc& doc, const TRptLirNode& n) {
    switch (n.kind) {
        case kRptLirText:
            return "<div style=\"" + Box(n) + ";overflow:hidden;" + TextCss(n.style) + "\">" +
                   RptHtmlEscape(n.text) + "</div>\r\n";
        case kRptLirRect:
            return "<div style=\"" + Box(n) + ";" + RectCss(n) + "\"></div>\r\n";
        case kRptLirLine:
            return HtmlLine(doc, n);
        case kRptLirBarcode:
            return BarcodeHtml(n);
        default:
            return {};
    }
}

}  // namespace

std::string HtmlLine(const TRptLirDoc& doc, const TRptLirNode& n) {
    // A width of zero or less is drawn as 0.2 mm.
    const double s = n.lineWidth > 0 ? n.lineWidth : 0.2;
    const std::string colour = LineColorHex(n.color);
    // CSS borders have no dash-dot style, so that pattern becomes dashed here; the SVG branch
    // takes its pattern from SvgDashArray instead.
    const char* word = n.dash == kRptDashDot                                 ? "dotted"
                       : n.dash == kRptDashDash || n.dash == kRptDashDashDot ? "dashed"
                                                                             : "solid";
    const std::string edge = Mm(s) + " " + word + " #" + colour;
    const double dx = std::fabs(n.x2 - n.x), dy = std::fabs(n.y2 - n.y);
    // Half the distance between the centres of a double line. For a width of 0.2 the floor of 0.6
    // applies and gives 0.3 to each side; for 0.5 it is 0.9 * 0.5 = 0.45.
    const double d = std::max(0.6, 1.8 * s) * 0.5;
    if (dy < 0.000001) {
        // A line may run from right to left, but a CSS width cannot be negative, so the piece
        // starts at the smaller end.
        const double left = std::min(n.x, n.x2);
        if (!n.doubleLine) return HorizontalPiece(left, n.y, dx, s, edge);
        return HorizontalPiece(left, n.y - d, dx, s, edge) + HorizontalPiece(left, n.y + d, dx, s, edge);
    }
    if (dx < 0.000001) {
        const double top = std::min(n.y, n.y2);
        if (!n.doubleLine) return VerticalPiece(n.x, top, dy, s, edge);
        return VerticalPiece(n.x - d, top, dy, s, edge) + VerticalPiece(n.x + d, top, dy, s, edge);
    }
    // The view box equals the page size in millimetres, so the node's coordinates go in unchanged.
    const std::string dash = SvgDashArray(n.dash, s);
    return "<svg style=\"position:absolute;left:0;top:0;width:" + Mm(doc.pageWidth) +
           ";height:" + Mm(doc.pageHeight) + ";overflow:visible\" viewBox=\"0 0 " + Num(doc.pageWidth) + " " +
           Num(doc.pageHeight) + "\"><line x1=\"" + Num(n.x) + "\" y1=\"" + Num(n.y) + "\" x2=\"" +
           Num(n.x2) + "\" y2=\"" + Num(n.y2) + "\" stroke=\"#" + colour + "\" stroke-width=\"" + Num(s) +
           "\"" + (dash.empty() ? "" : " stroke-dasharray=\"" + dash + "\"") + "/></svg>\r\n";
}

void RptExportHtmlFile(const TRptLirDoc& doc, const std::string& path) {
    TRptExportFile file(path);
    file.Write(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>ZorvaReport</title></head>"
        "<body style=\"margin:0\">\r\n");
    // The relative position makes each page box the origin of its nodes' coordinates, and the
    // hidden overflow clips what reaches past the page. One string serves all pages because the
    // size belongs to the document.
    const std::string pageOpen = "<div class=\"page\" style=\"position:relative;width:" + Mm(doc.pageWidth) +
                                 ";height:" + Mm(doc.pageHeight) +
                                 ";border:1px solid #ccc;margin:4px auto;overflow:hidden\">\r\n";
    // Nodes are written in list order, which is also the painting order: later ones cover earlier
    // ones.
    for (int32_t k = 0; k < doc.PageCount(); ++k) {
        const TRptLirPage& page = *doc.Page(k);
        file.Write(pageOpen);
        for (int32_t i = 0; i < page.Count(); ++i)
            file.Write(NodeHtml(doc, page.nodes[static_cast<size_t>(i)]));
        file.Write("</div>\r\n");
    }
    file.Write("</body></html>\r\n");
    file.Finish();
}

}  // namespace zorva
