// Drawing the user watermark onto one page: an optional frame and lines of
// text with shadow, fill and outline, at one anchor or tiled over the page.

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/dash_pattern.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/wide_text.h"
#include "text/decorations.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// Every placement writes its text again; this bounds the content per page.
constexpr int32_t kMaxPlacements = 4096;
// Conformance targets whose files may not use transparency.
constexpr int32_t kTargetPdfA1b = 0;
constexpr int32_t kTargetPdfA1a = 25;

// Rotation of page index i in 0..359, -1 outside the page list.
int32_t GetPageRotate(const TRuzuvAduDoc& doc, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= doc.content.pages.size()) return -1;
    return doc.content.pages[static_cast<size_t>(index)]->NormalizedRotation();
}

// False for the conformance targets that forbid transparency.
bool WatermarkTransparencyAllowed(const TRuzuvAduDoc& doc) {
    return doc.content.conformanceTarget != kTargetPdfA1b && doc.content.conformanceTarget != kTargetPdfA1a;
}

// The state one page's drawing shares between its steps.
class WatermarkPainter {
public:
    WatermarkPainter(TRuzuvAduDoc& doc, DecorTables& tables, const WatermarkBag& bag)
        : doc_(doc), tables_(tables), s_(bag) {}
    void Draw(double width, double height, int32_t page, int32_t count);

private:
    bool PrepareText(int32_t page, int32_t count);
    void FitText(double width, double height);
    void MeasureLines();
    void Place(double x, double y);
    void Tile(double x, double y, double width, double height);
    void DrawFrame(double px, double py);
    void DrawTextLayers(double px, double py);
    void TextLines(double px, double py, double dx, double dy);
    void FrameShape(int32_t mode);
    void ElementAlpha(double opacity);
    void FillColor(const WmkColor& c);
    void StrokeColor(const WmkColor& c);
    // Selects a graphics state with alpha for fill and stroke; false when none could be made.
    bool SelectAlpha(double alpha);

    TRuzuvAduDoc& doc_;
    DecorTables& tables_;
    // The bag is held by reference, so it has to outlive the painter; widths_ runs parallel to
    // lines_, and MeasureLines rebuilds it after each font load.
    const WatermarkBag& s_;
    std::string fontName_;
    int32_t style_ = 0;
    bool ok_ = false;  // a font is selected for the text
    std::vector<std::u16string> lines_;
    std::vector<double> widths_;
    double maxW_ = 0;
    double size_ = 48;
    double lineHeight_ = 0;
    double blockH_ = 0;
    double frameW_ = 0, frameH_ = 0;
    double angle_ = 0, cos_ = 1, sin_ = 0;
    bool transparency_ = false;
    double alpha_ = 1;
    double outerAlpha_ = 1;
};

// An element opacity of -1 means the element has none of its own and takes the watermark's.
double OrOpacity(double element, double opacity) { return element == -1 ? opacity : element; }

// Settles angle, font and final text size first, then the frame and the anchor, since each later
// step needs the sizes found before it. Pages outside the selection, a disabled watermark, and one
// with neither text nor frame leave the content untouched.
void WatermarkPainter::Draw(double width, double height, int32_t page, int32_t count) {
    if (!WmkPageSelected(s_, page, count) || !s_.enabled) return;
    if (s_.text.empty() && s_.frameShape == 0) return;
    size_ = s_.textSize;
    angle_ = s_.angle;
    // GetPageRotate gives -1 for an index outside the page list; the max turns that into no extra
    // rotation instead of one degree backwards.
    if (s_.rotateWithPage) angle_ += std::max(0, GetPageRotate(doc_, doc_.content.currentPage));
    // Top-down coordinates mirror y, which would turn the text the other way.
    if (doc_.Part<Drawing>().state.pageCoordMode == 1) angle_ = -angle_;
    cos_ = std::cos(angle_ * kDegToRad);
    sin_ = std::sin(angle_ * kDegToRad);
    if (!s_.text.empty()) ok_ = PrepareText(page, count);
    // A font that cannot be loaded drops only the text; a frame is still drawn, with text measures
    // of zero.
    if (!ok_ && s_.frameShape == 0) return;

    if (!doc_.EnsureCurrentContent()) return;
    // FillColor and StrokeColor write into the drawing state, so the colour spaces and the matrix
    // are copied here and put back after RestoreGS at the end.
    const int fillSpace = doc_.Part<Drawing>().state.fillColorSpace,
              strokeSpace = doc_.Part<Drawing>().state.strokeColorSpace;
    const Matrix6 ctm = doc_.Part<Drawing>().state.matrix;
    doc_.Part<Drawing>().SaveGS();
    // Has to run before the frame is sized, because an automatic frame is built from the maxW_ and
    // blockH_ it computes.
    if (ok_) FitText(width, height);
    // A given width or height wins; otherwise the frame wraps the text. With padding 10 and a
    // widest line of 180 the frame is 200 wide.
    const double fw = s_.frameShape ? (s_.frameWidth > 0 ? s_.frameWidth : 2 * s_.framePadding + maxW_) : 0;
    const double fh =
        s_.frameShape ? (s_.frameHeight > 0 ? s_.frameHeight : 2 * s_.framePadding + blockH_) : 0;
    frameW_ = fw;
    frameH_ = fh;
    const double bw = std::max(maxW_, fw), bh = std::max(blockH_, fh);

    // Positions count row by row in a three by three grid, and row 0 has the largest y. Position 4
    // is the page centre; position 2 gives column 2, row 0. The anchor is the centre of the block,
    // hence the half sizes: on a width of 600 with margin 20 and bw 100, column 2 puts x at 600 -
    // 20 - 50 = 530.
    const int32_t col = s_.position % 3, row = s_.position / 3;
    double x = col == 0 ? s_.margin + bw / 2 : (col == 2 ? width - s_.margin - bw / 2 : width / 2);
    double y = row == 2 ? s_.margin + bh / 2 : (row == 0 ? height - s_.margin - bh / 2 : height / 2);
    x += s_.offsetX;
    y += s_.offsetY;

    transparency_ = WatermarkTransparencyAllowed(doc_);
    // A blend mode other than 1 needs a graphics state even at full opacity. alpha_ changes only
    // when the selection succeeded, so it does not claim a state that was never set.
    if (transparency_ && (s_.opacity < 1 || s_.blendMode != 1) && SelectAlpha(s_.opacity))
        alpha_ = s_.opacity;
    outerAlpha_ = alpha_;

    if (s_.tileMode == 0)
        Place(x, y);
    else
        Tile(x, y, width, height);

    doc_.Part<Drawing>().RestoreGS();
    doc_.Part<Drawing>().state.fillColorSpace = fillSpace;
    doc_.Part<Drawing>().state.strokeColorSpace = strokeSpace;
    doc_.Part<Drawing>().state.matrix = ctm;
}

// Expands the page tokens before splitting, so the lines that are measured are those that are
// drawn. The result tells whether a font was loaded at the unfitted size, which FitText then
// measures with.
bool WatermarkPainter::PrepareText(int32_t page, int32_t count) {
    std::u16string text = WmkReplaceToken(s_.text, u"[pages]", count);
    text = WmkReplaceToken(text, u"[page]", page);
    lines_ = WmkSplitLines(text);
    style_ = WmkFontStyle(s_.textStyle);
    fontName_.clear();
    // Keeps the low byte of each UTF-16 unit, so only names made of units up to 0xFF come through
    // unchanged.
    for (char16_t c : s_.textFont) fontName_ += static_cast<char>(c & 0xFF);
    return doc_.Part<DocFonts>().LoadFont(fontName_, style_, size_, s_.embedFont != 0) > 0;
}

void WatermarkPainter::MeasureLines() {
    widths_.clear();
    maxW_ = 0;
    for (const std::u16string& line : lines_) {
        widths_.push_back(doc_.Part<TextOutput>().GetTextWidthStrW(line));
        maxW_ = std::max(maxW_, widths_.back());
    }
}

// Measures at the nominal size, derives a factor from the room inside the margins, then loads the
// font again at the new size and measures once more. The angle plays no part in the fit.
void WatermarkPainter::FitText(double width, double height) {
    if (s_.charSpacing != 0) doc_.Part<Drawing>().SetCharSpacing(s_.charSpacing);
    if (s_.wordSpacing != 0) doc_.Part<Drawing>().SetWordSpacing(s_.wordSpacing);
    MeasureLines();
    const double n = static_cast<double>(lines_.size());
    double lh = s_.lineSpacing > 0 ? s_.lineSpacing : 1.2 * size_;
    // The block height is the line steps between the first and last line plus one text size: two
    // lines at size 48 give 57.6 + 48 = 105.6.
    double bh = (n - 1) * lh + size_;
    double fitted = size_;
    // Without a measurable width there is nothing to divide by, so the nominal size stays.
    if (s_.fitMode != 0 && maxW_ > 0 && bh > 0) {
        const double availW = std::max(0.0, width - 2 * s_.margin);
        const double availH = std::max(0.0, height - 2 * s_.margin);
        double f = 0;
        switch (s_.fitMode) {
            case 1:
                f = availW / maxW_;
                break;
            case 2:
                f = availH / bh;
                break;
            case 3:
                f = std::min(availW / maxW_, availH / bh);
                break;
            default:
                f = std::hypot(availW, availH) / maxW_;
                break;
        }
        // Margins that use up the page make the factor 0; the nominal size is then kept rather
        // than loading a font of size zero.
        if (f > 0) fitted = f * size_;
    }
    // The scale applies after the fit and also without one, so a scale above 1 can carry fitted
    // text past the margins.
    fitted *= s_.scale;
    if (fitted != size_) {
        doc_.Part<DocFonts>().LoadFont(fontName_, style_, fitted, s_.embedFont != 0);
        size_ = fitted;
        MeasureLines();
    }
    // Computed again because the default line step follows the final size; a given line spacing is
    // not scaled with the text.
    lineHeight_ = s_.lineSpacing > 0 ? s_.lineSpacing : 1.2 * size_;
    blockH_ = (n - 1) * lineHeight_ + size_;
}

// Repeats the stamp on a grid through the anchor, over the rows and columns whose rotated box
// reaches the page.
void WatermarkPainter::Tile(double x, double y, double width, double height) {
    const double bw = std::max(maxW_, frameW_), bh = std::max(blockH_, frameH_);
    // Bounding box of the rotated block: 200 by 50 turned by 90 degrees takes 50 by 200. The
    // default step of 1.5 boxes leaves half a box between stamps, and the floor of 1 keeps the
    // divisions below away from zero.
    const double rw = std::abs(cos_) * bw + std::abs(sin_) * bh;
    const double rh = std::abs(sin_) * bw + std::abs(cos_) * bh;
    const double sx = std::max(1.0, s_.tileDX > 0 ? s_.tileDX : 1.5 * rw);
    const double sy = std::max(1.0, s_.tileDY > 0 ? s_.tileDY : 1.5 * rh);
    const double x0 = x + s_.tileOffsetX, y0 = y + s_.tileOffsetY;
    // Half the box is added on both sides so that partly visible stamps count. With height 800, rh
    // 100, sy 150 and y0 400, j runs from ceil(-450 / 150) = -3 to floor(450 / 150) = 3, seven
    // rows.
    const double j0 = std::ceil((-rh / 2 - y0) / sy), j1 = std::floor((rh / 2 + height - y0) / sy);
    const double i0 = std::ceil((-rw / 2 - x0) / sx), i1 = std::floor((rw / 2 + width - x0) / sx);
    // Only ranges that reach the page matter; each row places at least one
    // stamp, so the cap bounds the loops as well.
    constexpr double kFar = 1e15;
    // Converting a value that is not finite or does not fit to int64_t is undefined, so such a
    // range draws nothing.
    for (double v : {j0, j1, i0, i1})
        if (!std::isfinite(v) || std::abs(v) > kFar) return;
    if (i1 < i0 || j1 < j0) return;
    const int32_t limit = s_.tileMaxCount > 0 ? std::min(s_.tileMaxCount, kMaxPlacements) : kMaxPlacements;
    int32_t placed = 0;
    for (auto j = static_cast<int64_t>(j0); j <= static_cast<int64_t>(j1); ++j) {
        // A negative odd j leaves -1 as its remainder, so the test is against 0 and not 1.
        const double shift = s_.tileMode == 2 && j % 2 != 0 ? sx / 2 : 0;
        for (auto i = static_cast<int64_t>(i0); i <= static_cast<int64_t>(i1); ++i) {
            // Rows are filled from the smallest j upwards; once the limit is reached, the rest of
            // this row and all later rows stay empty.
            if (placed >= limit) return;
            Place(x0 + static_cast<double>(i) * sx + shift, y0 + static_cast<double>(j) * sy);
            ++placed;
        }
    }
}

// The frame goes first so that the text lies on top of it.
void WatermarkPainter::Place(double px, double py) {
    if (s_.frameShape != 0 && (s_.frameFill || s_.frameBorder)) DrawFrame(px, py);
    if (ok_) DrawTextLayers(px, py);
}

void WatermarkPainter::DrawFrame(double px, double py) {
    doc_.Part<Drawing>().SaveGS();
    // Moves the origin to the stamp's centre and turns the axes, so FrameShape can draw around 0,
    // 0 without knowing angle or place. The surrounding save and restore keep this matrix away
    // from the text, which applies the rotation itself.
    doc_.Part<Drawing>().ConcatMatrix(cos_, sin_, -sin_, cos_, px, py);
    if (s_.frameFill) {
        ElementAlpha(s_.frameOpacity);
        FillColor(s_.frameFillColor);
        FrameShape(3);
    }
    if (s_.frameBorder) {
        ElementAlpha(s_.frameOpacity);
        StrokeColor(s_.frameBorderColor);
        doc_.Part<Drawing>().SetLineWidth(s_.frameBorderWidth);
        FrameShape(4);
    }
    doc_.Part<Drawing>().RestoreGS();
    alpha_ = outerAlpha_;
}

// Paints from back to front: shadow, filled text, outline.
void WatermarkPainter::DrawTextLayers(double px, double py) {
    if (s_.shadow) {
        ElementAlpha(s_.shadowOpacity);
        FillColor(s_.shadowColor);
        const double t = s_.shadowAngle * kDegToRad;
        // The offset is taken along the page axes and does not turn with the text, so the shadow
        // falls the same way at any watermark angle.
        const double dx = s_.shadowDistance * std::cos(t), dy = s_.shadowDistance * std::sin(t);
        const double h = s_.shadowSpread / 2;
        // Spread is imitated by four more copies, half the spread to each side. A distance of 10
        // at angle 0 with spread 4 writes copies at x offsets 8 and 12 and at y offsets -2 and 2,
        // then the plain one at 10, 0.
        if (s_.shadowSpread > 0) {
            TextLines(px, py, dx - h, dy);
            TextLines(px, py, dx + h, dy);
            TextLines(px, py, dx, dy - h);
            TextLines(px, py, dx, dy + h);
        }
        TextLines(px, py, dx, dy);
    }
    if (s_.drawText) {
        ElementAlpha(s_.textOpacity);
        FillColor(s_.textColor);
        TextLines(px, py, 0, 0);
    }
    if (s_.outline) {
        ElementAlpha(s_.outlineOpacity);
        StrokeColor(s_.outlineColor);
        doc_.Part<Drawing>().SetLineWidth(s_.outlineWidth);
        doc_.Part<Drawing>().SetLineCapStyle(s_.outlineCap);
        doc_.Part<Drawing>().SetLineJoinStyle(s_.outlineJoin);
        doc_.Part<Drawing>().SetMiterLimit(s_.outlineMiter);
        // The setter accepts patterns PDF cannot draw (all zeros); those stay solid.
        const std::string dash = WideToNarrow(s_.outlineDash);
        std::vector<double> values;
        // True only if the pattern was really set, so the call that takes it back below is made
        // just in that case.
        const bool dashed = !dash.empty() && ParseDashText(dash, values) && !values.empty() &&
                            ValidDashArray(values) && doc_.Part<Drawing>().SetLineDashStr(dash, 0);
        doc_.Part<Drawing>().SetTextRenderMode(1);
        TextLines(px, py, 0, 0);
        // Filling has to return before the next tile writes its shadow and text, which would
        // otherwise come out as outlines.
        doc_.Part<Drawing>().SetTextRenderMode(0);
        if (dashed) doc_.Part<Drawing>().SetLineDashStr("", 0);
    }
}

// Writes each line from its own rotated start point; px, py is the centre of the block and dx, dy
// an unrotated shift.
void WatermarkPainter::TextLines(double px, double py, double dx, double dy) {
    const double n = static_cast<double>(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) {
        // An empty line writes nothing but still takes up its step, because the height below
        // depends on i.
        if (lines_[i].empty()) continue;
        double t = -maxW_ / 2;
        if (s_.textAlign == 1) t = -widths_[i] / 2;
        if (s_.textAlign == 2) t = maxW_ / 2 - widths_[i];
        // Baseline height relative to the centre; the 0.35 lowers it so that the letters, not
        // their baselines, are centred. Three lines at size 50 with step 60 give 42.5, -17.5 and
        // -77.5.
        const double v = -0.35 * size_ + (n - 1) * lineHeight_ / 2 - static_cast<double>(i) * lineHeight_;
        doc_.Part<TextOutput>().WriteAngleTextW(px + dx + t * cos_ - v * sin_, py + dy + t * sin_ + v * cos_,
                                                angle_, lines_[i]);
    }
}

// Builds the path around the origin and paints it at once. Painting ends the path, so DrawFrame
// calls this separately for fill and border.
void WatermarkPainter::FrameShape(int32_t mode) {
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!writer) return;
    const double w = frameW_, h = frameH_;
    switch (s_.frameShape) {
        case 1:
            doc_.Part<Drawing>().state.pathOpen = true;
            writer->WriteRectangle(-w / 2, -h / 2, w, h);
            break;
        case 2:
            writer->WriteRoundRectPath(-w / 2, -h / 2, w, h, s_.frameRadius, s_.frameRadius);
            break;
        case 3:
            // The circle takes the smaller side: a 200 by 80 frame gets radius 40.
            writer->WriteEllipsePath(0, 0, std::min(w, h) / 2, std::min(w, h) / 2);
            break;
        case 4:
            writer->WriteEllipsePath(0, 0, w / 2, h / 2);
            break;
        default:
            // An unknown shape leaves before the painting operator, which would have no path to
            // work on.
            return;
    }
    writer->WriteFillMode(mode);
    doc_.Part<Drawing>().state.pathOpen = false;
}

void WatermarkPainter::ElementAlpha(double opacity) {
    const double alpha = OrOpacity(opacity, s_.opacity);
    if (transparency_ && alpha != alpha_ && SelectAlpha(alpha)) alpha_ = alpha;
}

// Reuses graphics states through the cache in the decoration tables, which outlives this painter,
// so tiles and pages with equal alpha and blend mode share one. A cached handle counts only while
// the resources still know it; otherwise a new state is created and added.
bool WatermarkPainter::SelectAlpha(double alpha) {
    std::vector<WatermarkAlphaState>& cache = tables_.alphaStates;
    for (const WatermarkAlphaState& state : cache)
        if (state.alpha == alpha && state.blendMode == s_.blendMode &&
            doc_.Part<GraphicsResources>().FindGSByHandle(state.handle) >= 0)
            return doc_.Part<GraphicsResources>().SetExtGStateH(state.handle);
    const int32_t handle = doc_.Part<GraphicsResources>().CreateExtGStateH(
        alpha, alpha, s_.blendMode, false, false, -1, -1, -1, -1, -1, -1, -1, -1);
    if (handle <= 0) return false;
    cache.push_back({alpha, s_.blendMode, handle});
    return doc_.Part<GraphicsResources>().SetExtGStateH(handle);
}

void WatermarkPainter::FillColor(const WmkColor& c) {
    // A space of -1 keeps the one in the drawing state, and the colour value is then emitted in
    // that space.
    if (c.space != -1) doc_.Part<Drawing>().state.fillColorSpace = c.space;
    doc_.Part<Drawing>().state.fillColor = c.color;
    doc_.Part<Drawing>().EmitColorRef(doc_.EnsureCurrentContent(), true,
                                      doc_.Part<Drawing>().state.fillColorSpace, c.color);
}

void WatermarkPainter::StrokeColor(const WmkColor& c) {
    if (c.space != -1) doc_.Part<Drawing>().state.strokeColorSpace = c.space;
    doc_.Part<Drawing>().state.strokeColor = c.color;
    doc_.Part<Drawing>().EmitColorRef(doc_.EnsureCurrentContent(), false,
                                      doc_.Part<Drawing>().state.strokeColorSpace, c.color);
}

}  // namespace

void Decorations::DrawWatermarkOnCurrent(double width, double height, const WatermarkBag& bag, int32_t page,
                                         int32_t count) {
    // A new painter for each call: Draw overwrites the size, angle and line measures, and a fitted
    // size must not carry over to another page.
    WatermarkPainter(doc_, tables, bag).Draw(width, height, page, count);
}

}  // namespace zorva
