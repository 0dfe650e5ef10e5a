#pragma once

// Drawing SVG text into the current surface of a document: the converter's
// resources are bound to the document, the target rectangle is corrected
// for top-down page coordinates, the document opacity applied and the
// converted content appended.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "vector/svg/svg_callbacks.h"

namespace zorva {

class TRuzuvAduDoc;
enum class SvgCut;

// The converter's resource requests answered by one document for one
// drawing. Equal plain graphics states (fill alpha, stroke alpha, blend)
// are made once per drawing: thousands of half-transparent shapes would
// otherwise each write a graphics state of their own.
class SvgDocServices {
public:
    explicit SvgDocServices(TRuzuvAduDoc& doc) : doc_(doc) {}
    // Callbacks that refer to this object: it must outlive the conversion.
    SvgResourceCallbacks Bind();

    std::string ExtGState(double fillAlpha, double strokeAlpha, int32_t blend);
    std::string Image(const std::string& bytes);
    std::string Group(const std::string& content, double x0, double y0, double x1, double y1, double opacity,
                      int32_t blend);
    std::string Shading(bool radial, const std::vector<double>& coords, const std::array<double, 6>& matrix,
                        uint32_t color1, uint32_t color2, bool extendStart, bool extendEnd);
    std::string Tiling(const std::string& content, double cellWidth, double cellHeight);
    std::string SoftMask(const std::string& content, double x0, double y0, double x1, double y1);

    // The name of a plain graphics state with these alphas (used as given)
    // and blend mode, made on first request; empty when it cannot be made.
    // It is recorded on the current surface.
    std::string PlainGState(double fillAlpha, double strokeAlpha, int32_t blend);

private:
    // A transparency group filled with content while the surface that
    // produced it stays current: its template handle, or 0.
    int32_t FillGroup(const std::string& content, double x0, double y0, double x1, double y1);

    TRuzuvAduDoc& doc_;
    std::map<std::tuple<double, double, int32_t>, std::string> plainStates_;
};

// Draws `svg` into the target rectangle (in the coordinates of the drawing
// calls; a width or height <= 0 asks for the drawing's own size). False
// without a surface or when the text has no usable root "svg"; the font
// entry of its text and the document-opacity operator stay either way.
// `budgetCut`, when given, tells whether a budget cut the drawing, and
// `cut` which one.
bool DrawSVG(TRuzuvAduDoc& doc, const std::string& svg, double x, double y, double width, double height,
             bool* budgetCut = nullptr, SvgCut* cut = nullptr);

// The current page's size as the host sees it: the crop box with visible
// coordinates (outside canvases), turned by the page's rotation. False
// without a current page.
bool LogicalPageSizeH(TRuzuvAduDoc& doc, double& width, double& height);

// The page height a drawing placed in top-down page coordinates is turned
// by: only with the identity matrix, from the current surface (the pending
// page height without one), or the logical page under an open orientation
// compensation. False when no correction applies.
bool TopDownPageHeight(TRuzuvAduDoc& doc, double& pageHeight);

}  // namespace zorva
