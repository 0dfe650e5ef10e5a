/*
 * Replays the nodes of a laid-out report as drawing calls on a PDF handle, turning millimetres
 * into points on the way. The core export creates the document, then appends, draws and ends one
 * page at a time, sending a node to the drawing function for its kind. Nodes are painted in list
 * order, so a later one covers an earlier one. Colours, line width and font are state of the
 * handle that one node can leave behind for the next, so the text, shape and line functions set
 * what they depend on.
 */
#include "report/rpt_pdf_output.h"

#include <algorithm>
#include <cmath>

#include "foundation/unicode_text.h"
#include "report/rpt_measure.h"
#include "zorva/document.h"
#include "zorva/graphics.h"
#include "zorva/images.h"
#include "zorva/pdf.h"
#include "zorva/text.h"

namespace zorva {

namespace {

// 72 points per inch over 25.4 mm per inch; a width of 210 mm becomes about 595.28 points.
constexpr double kPtPerMm = 2.834645669291339;
constexpr double kHairline = 0.5669291338582678;  // 0.2 mm
constexpr int32_t kFill = 3;
constexpr int32_t kStroke = 4;
constexpr int32_t kFillStroke = 5;
constexpr int32_t kPathOnly = 10;

const uint16_t* U16(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

// Flowing text reads a backslash as the start of a command; doubled, it is
// drawn as itself, so a report text shows as written and wraps as measured.
std::u16string FlowLiteral(std::u16string text) {
    // The search resumes two units on, past the inserted backslash and the original; one step less
    // would find the original again and loop without end. In "a\b" the hit at 1 gives "a\\b" and
    // the search goes on at 3.
    for (size_t i = text.find(u'\\'); i != std::u16string::npos; i = text.find(u'\\', i + 2))
        text.insert(i, 1, u'\\');
    return text;
}

// A text that outgrows its node stops at the node's bottom instead of
// running onto a page of its own, which would also take every later node.
int32_t StopAtBoxEnd(void*, int32_t, double, double) { return -1; }

void DrawText(void* pdf, const TRptLirNode& node, std::string& pageFontKey) {
    const TRptStyle* style = node.style;
    std::string key = RptFontKey(style);
    // The key is that of the font last set on this page. RptExportPdfCore empties it for a new
    // page, so a font is not assumed to carry over from the page before.
    if (key != pageFontKey) {
        const std::u16string name = RptUtf8ToUtf16(style ? style->fontName : std::string("Helvetica"));
        pdfSetFontExW(pdf, U16(name), RptFontWord(style), 1, 2, style ? style->fontSize : 10.0);
        pageFontKey = std::move(key);
    }
    const PackedColor textColor = style ? style->textColor : 0;
    // Set even when the font is unchanged, since a shape drawn in between may have left its own
    // fill colour.
    pdfSetFillColor(pdf, textColor);
    const double X = node.x * kPtPerMm, Y = node.y * kPtPerMm;
    const double W = node.w * kPtPerMm, H = node.h * kPtPerMm;
    if (style && style->backColor != kRptNoColor) {
        pdfSetFillColor(pdf, style->backColor);
        pdfRectangle(pdf, kFill, X, Y, W, H);
        pdfSetFillColor(pdf, textColor);
    }
    // Drawn as UTF-16, the text the measurer measured, so no character is lost.
    const std::u16string text = FlowLiteral(RptUtf8ToUtf16(node.text));
    int32_t align = 0;
    if (style && (style->hAlign == kRptHAlignCenter || style->hAlign == kRptHAlignRight ||
                  style->hAlign == kRptHAlignJustify))
        align = style->hAlign;
    double bx = node.x, by = node.y, bw = node.w;
    if (style) {
        bx += style->padLeft;
        by += style->padTop;
        bw -= style->padLeft + style->padRight;
    }
    const double bX = bx * kPtPerMm, bY = by * kPtPerMm;
    // At least one point wide, as the measurer counts it: a narrower box would draw nothing.
    double bW = bw * kPtPerMm;
    // Written as a negated comparison so that a NaN width also becomes 1.
    if (!(bW >= 1.0)) bW = 1.0;
    if (node.textSkip > 0) {
        // The upper part was shown earlier: flow the whole block from higher up
        // and let the node's rectangle cut it off.
        const double skip = node.textSkip * kPtPerMm;
        // A clip area can be narrowed but not widened again, so without the save and restore the
        // later nodes of the page would be cut off too.
        pdfSaveGraphicState(pdf);
        pdfRectangle(pdf, kPathOnly, X, Y, W, H);
        pdfClipPath(pdf, 1, kPathOnly);
        // Adding skip to the height keeps the bottom of the flow box in place: with bY 50, H 100
        // and skip 20 it runs from 30 to 150.
        pdfWriteFTextExW(pdf, align, U16(text), bX, bY - skip, bW, H + skip);
        pdfRestoreGraphicState(pdf);
    } else {
        pdfWriteFTextExW(pdf, align, U16(text), bX, bY, bW, H);
    }
}

void HairlineOutline(void* pdf) {
    pdfSetLineWidth(pdf, kHairline);
    pdfSetStrokeColor(pdf, 0);
}

void DrawShape(void* pdf, const TRptLirNode& node) {
    const TRptStyle* style = node.style;
    int32_t mode = kStroke;
    if (style) {
        const bool fill = style->backColor != kRptNoColor;
        if (fill) pdfSetFillColor(pdf, style->backColor);
        // Fill and border give kFillStroke, a border alone kStroke and a fill alone kFill. With
        // neither, a black hairline keeps the shape visible.
        if (style->borderWidth > 0) {
            pdfSetStrokeColor(pdf, style->borderColor);
            pdfSetLineWidth(pdf, style->borderWidth * kPtPerMm);
            mode = fill ? kFillStroke : kStroke;
        } else if (fill) {
            mode = kFill;
        } else {
            HairlineOutline(pdf);
        }
    } else {
        HairlineOutline(pdf);
    }
    const double X = node.x * kPtPerMm, Y = node.y * kPtPerMm;
    const double W = node.w * kPtPerMm, H = node.h * kPtPerMm;
    if (node.shapeKind == kRptShapeEllipse)
        pdfEllipse(pdf, mode, X, Y, W, H);
    else
        pdfRectangle(pdf, mode, X, Y, W, H);
}

void DrawLine(void* pdf, const TRptLirNode& node) {
    // Keeps the dash pattern and cap style from reaching later nodes; DrawShape does not reset
    // them, so its borders would come out dashed.
    pdfSaveGraphicState(pdf);
    pdfSetStrokeColor(pdf, node.color);
    const double w = node.lineWidth > 0 ? node.lineWidth * kPtPerMm : kHairline;
    pdfSetLineWidth(pdf, w);
    int32_t cap = node.cap == 1 ? 1 : node.cap == 2 ? 2 : 0;
    // Dash lengths follow the line width, but not below 0.6 points, so thin lines keep a visible
    // pattern. A width of 2 gives dashes of 9 points with gaps of 5.6.
    const float d = static_cast<float>(std::max(0.6, w));
    if (node.dash == kRptDashDot) {
        if (cap == 0) cap = 1;  // round caps make the dots round
        const float pattern[2] = {d, 2.2f * d};
        pdfSetLineDashPattern2(pdf, pattern, 2, 0);
    } else if (node.dash == kRptDashDash) {
        const float pattern[2] = {4.5f * d, 2.8f * d};
        pdfSetLineDashPattern2(pdf, pattern, 2, 0);
    } else if (node.dash == kRptDashDashDot) {
        const float pattern[4] = {4.5f * d, 2.4f * d, 0.6f * d, 2.4f * d};
        pdfSetLineDashPattern2(pdf, pattern, 4, 0);
    }
    pdfSetLineCapStyle(pdf, cap);
    const double x1 = node.x * kPtPerMm, y1 = node.y * kPtPerMm;
    const double x2 = node.x2 * kPtPerMm, y2 = node.y2 * kPtPerMm;
    if (!node.doubleLine) {
        pdfMoveTo(pdf, x1, y1);
        pdfLineTo(pdf, x2, y2);
        pdfStrokePath(pdf);
    } else {
        double len = std::hypot(x2 - x1, y2 - y1);
        // Avoids dividing by zero when both ends coincide; the offsets below then come out as zero
        // or close to it. The negated test catches NaN as well.
        if (!(len >= 0.000001)) len = 1;
        const double g = std::max(1.0, 1.8 * w);
        const double ox = -(y2 - y1) / len * g / 2, oy = (x2 - x1) / len * g / 2;
        pdfMoveTo(pdf, x1 + ox, y1 + oy);
        pdfLineTo(pdf, x2 + ox, y2 + oy);
        pdfStrokePath(pdf);
        pdfMoveTo(pdf, x1 - ox, y1 - oy);
        pdfLineTo(pdf, x2 - ox, y2 - oy);
        pdfStrokePath(pdf);
    }
    pdfRestoreGraphicState(pdf);
}

void DrawImage(void* pdf, const TRptLirNode& node) {
    if (node.source.empty()) return;
    const std::u16string path = u16_from_utf8(node.source);
    pdfInsertImageExW(pdf, U16(path), node.x * kPtPerMm, node.y * kPtPerMm, node.w * kPtPerMm,
                      node.h * kPtPerMm);
}

void DrawBarcode(void* pdf, const TRptLirNode& node) {
    ZorvaBarcodeParams params{};
    params.structSize = sizeof(ZorvaBarcodeParams);
    pdfInitBarcode2(&params);
    params.barcodeType = 58;  // every barcode node is drawn as a QR code
    // Type and data are assigned after the init call, so nothing it writes can replace them. The
    // pointer borrows the node's text, which must stay unchanged until the insert returns.
    params.data = node.text.c_str();
    pdfInsertBarcode(pdf, 0, 0, &params, node.x * kPtPerMm, node.y * kPtPerMm, node.w * kPtPerMm,
                     node.h * kPtPerMm);
}

}  // namespace

bool RptExportPdfCore(const TRptLirDoc& document, const std::string& path, void** pdfOut,
                      std::string& message) {
    *pdfOut = nullptr;
    void* pdf = pdfNewPDF();
    if (!pdf) {
        message = "pdfNewPDF failed";
        return false;
    }
    int32_t created;
    if (!path.empty()) {
        const std::u16string path16 = u16_from_utf8(path);
        created = pdfCreateNewPDFW(pdf, U16(path16));
    } else {
        created = pdfCreateNewPDFA(pdf, nullptr);
    }
    if (!created) {
        message =
            path.empty() ? std::string("Cannot create in-memory PDF") : "Cannot create output file " + path;
        // Freed here because the caller still sees a null handle. Once *pdfOut is set, later
        // failures leave the freeing to the caller.
        pdfFreePDF(pdf);
        pdfDeletePDF(pdf);
        return false;
    }
    *pdfOut = pdf;
    pdfSetPageCoords(pdf, 1);
    pdfSetOnPageBreakProc(pdf, nullptr, StopAtBoxEnd);
    const double pageW = document.pageWidth * kPtPerMm, pageH = document.pageHeight * kPtPerMm;
    for (int32_t i = 1; i <= document.PageCount(); ++i) {
        if (!pdfAppend(pdf)) {
            message = "pdfAppend failed on page " + std::to_string(i);
            return false;
        }
        pdfSetPageWidth(pdf, pageW);
        pdfSetPageHeight(pdf, pageH);
        std::string pageFontKey;
        const TRptLirPage* page = document.Page(i - 1);
        // The smaller of the two bounds the loop: nodes past the page's count are not drawn, and a
        // count larger than the vector cannot index beyond its end.
        const int32_t count = std::min<int32_t>(page->count, static_cast<int32_t>(page->nodes.size()));
        for (int32_t n = 0; n < count; ++n) {
            const TRptLirNode& node = page->nodes[static_cast<size_t>(n)];
            switch (node.kind) {
                case kRptLirText:
                    DrawText(pdf, node, pageFontKey);
                    break;
                case kRptLirRect:
                    DrawShape(pdf, node);
                    break;
                case kRptLirLine:
                    DrawLine(pdf, node);
                    break;
                case kRptLirImage:
                    DrawImage(pdf, node);
                    break;
                case kRptLirBarcode:
                    DrawBarcode(pdf, node);
                    break;
                default:
                    break;  // kinds this output does not know are skipped
            }
        }
        if (!pdfEndPage(pdf)) {
            message = "pdfEndPage failed on page " + std::to_string(i);
            return false;
        }
    }
    return true;
}

bool RptExportPdfFile(const TRptLirDoc& document, const std::string& path, std::string& message) {
    void* pdf = nullptr;
    bool ok = RptExportPdfCore(document, path, &pdf, message);
    // A document whose export failed is not closed, so message keeps the first error.
    if (ok && !pdfCloseFile(pdf)) {
        message = "pdfCloseFile failed";
        ok = false;
    }
    if (pdf) {
        pdfFreePDF(pdf);
        pdfDeletePDF(pdf);
    }
    return ok;
}

}  // namespace zorva
