// Module width and bar heights come from the box alone: no quiet zone, no
// rotation, always centred.

#include "drawing/barcode_draw.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "document/drawing.h"
#include "foundation/content_writer.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

namespace {

// Widest row of a stacked symbol; 0 when it has no modules.
size_t WidestRow(const LinearBarcode& code) {
    size_t widest = 0;
    for (const std::string& row : code.rows) widest = std::max(widest, row.size());
    return widest;
}

bool HasModules(const LinearBarcode& code) {
    switch (code.kind) {
        case kBarsKind: return !code.bars.empty();
        case kFourStateKind:
        case kTwoHeightKind: return !code.states.empty();
        case kStackedRowsKind: return WidestRow(code) > 0;
        default: return true;
    }
}

class BarPainter {
public:
    BarPainter(RuzuvAduContent& writer, double y, double h, bool topDown)
        : writer_(writer), y_(y), h_(h), topDown_(topDown) {}

    RuzuvAduContent& Writer() { return writer_; }

    // A bar as given: y is its lower edge, or its top in top-down pages.
    void Plain(double x, double y, double w, double h) {
        writer_.WriteRectangle(x, y, w, h);
        writer_.WriteFillMode(3);
    }

    // A bar whose vertical place carries meaning (ascenders, short postal
    // bars, the order of stacked rows): y counts down from the top of the
    // box, so the symbol stands the same way up in either page coordinate
    // system.
    void FromTop(double x, double y, double w, double h) {
        Plain(x, topDown_ ? y : 2 * y_ + h_ - y - h, w, h);
    }

    // Each maximal run of dark modules of a pattern as one bar.
    template <class Place>
    void Runs(std::string_view modules, double xs, double m, Place&& place) {
        for (size_t i = 0; i < modules.size();) {
            if (modules[i] != '1') {
                ++i;
                continue;
            }
            size_t n = 1;
            while (i + n < modules.size() && modules[i + n] == '1') ++n;
            place(xs + static_cast<double>(i) * m, static_cast<double>(n) * m);
            i += n;
        }
    }

private:
    RuzuvAduContent& writer_;
    double y_, h_;
    bool topDown_;
};

void DrawBars(TRuzuvAduDoc& doc, BarPainter& paint, const LinearBarcode& code, double x, double y, double w,
              double h) {
    DocFonts& fonts = doc.Part<DocFonts>();
    const double f = fonts.fontSize > 0 ? fonts.fontSize : 8;
    const bool withText = !code.text.empty() && fonts.ActiveFontEntry() != nullptr;
    const double t = withText ? 1.15 * f : 0;
    double b = withText ? std::min(h - t, 50.0) : 0.85 * h;
    b = std::max(b, 1.0);
    const double yb = y + (h - (t + b)) / 2;
    const double length = static_cast<double>(code.bars.size());
    const double m = std::min(4.0, w / length);
    const double xs = x + (w - length * m) / 2;
    // Module units under a matrix: the same bars as (xs + i m, yb, n m, b)
    // in a fraction of the text.
    std::vector<std::array<uint32_t, 4>> runs;
    runs.reserve(code.bars.size() / 2 + 1);
    paint.Runs(code.bars, 0, 1, [&](double i, double n) {
        runs.push_back({static_cast<uint32_t>(i), 0, static_cast<uint32_t>(n), 1});
    });
    paint.Writer().WriteUnitRects(runs, xs, yb, m, b, b, true);
    if (withText) {
        TextOutput& text = doc.Part<TextOutput>();
        const double width = text.GetTextWidthStr(code.text);
        text.WriteTextA(x + (w - width) / 2, yb + b + 0.15 * f, code.text);
    }
}

// Bars of kinds 1 and 2: as wide as the gaps between them, each with the
// vertical extent (offset from the top of the symbol, height) of its letter.
template <class Extent>
void DrawStateBars(BarPainter& paint, const LinearBarcode& code, double x, double w, double top,
                   Extent&& extent) {
    const double u = w / (2 * static_cast<double>(code.states.size()) - 1);
    for (size_t i = 0; i < code.states.size(); ++i) {
        const auto [offset, height] = extent(code.states[i]);
        paint.FromTop(x + 2 * static_cast<double>(i) * u, top + offset, u, height);
    }
}

void DrawFourState(BarPainter& paint, const LinearBarcode& code, double x, double y, double w, double h) {
    const double full = std::max(6.0, 0.16 * h);
    DrawStateBars(paint, code, x, w, y + (h - full) / 2, [full](char state) {
        switch (state) {
            case 'F': return std::pair(0.0, full);
            case 'A': return std::pair(0.0, 0.625 * full);
            case 'D': return std::pair(0.375 * full, 0.625 * full);
            default: return std::pair(0.375 * full, 0.25 * full);
        }
    });
}

void DrawTwoHeight(BarPainter& paint, const LinearBarcode& code, double x, double y, double w, double h) {
    const double tall = std::max(5.0, 0.12 * h);
    DrawStateBars(paint, code, x, w, y + (h - tall) / 2, [tall](char state) {
        return state == '1' ? std::pair(0.0, tall) : std::pair(0.55 * tall, 0.45 * tall);
    });
}

void DrawStacked(BarPainter& paint, const LinearBarcode& code, double x, double y, double w, double h) {
    const size_t rows = code.rows.size();
    const bool separated = !code.separator.empty();
    double units = separated ? static_cast<double>(rows - 1) : 0;
    for (size_t r = 0; r < rows && r < code.rowHeights.size(); ++r) units += code.rowHeights[r];
    if (!(units > 0)) return;
    const double widest = static_cast<double>(WidestRow(code));
    const double m = std::min(4.0, w / widest);
    const double v = 0.7 * h / units;
    const double xs = x + (w - widest * m) / 2;
    double yc = y + (h - units * v) / 2;
    for (size_t r = 0; r < rows; ++r) {
        const double hr = (r < code.rowHeights.size() ? code.rowHeights[r] : 0) * v;
        paint.Runs(code.rows[r], xs, m, [&](double bx, double bw) { paint.FromTop(bx, yc, bw, hr); });
        yc += hr;
        if (!separated || r + 1 == rows) continue;
        if (code.separator == "X") {
            paint.FromTop(xs, yc, widest * m, v);
        } else {
            for (size_t j = 0; j < code.separator.size(); ++j)
                if (code.separator[j] == '1') paint.FromTop(xs + static_cast<double>(j) * m, yc, m, v);
        }
        yc += v;
    }
}

}  // namespace

bool DrawLinearBarcode(TRuzuvAduDoc& doc, const LinearBarcode& code, double x, double y, double w, double h) {
    if (!doc.content.open || !doc.CurrentSurface()) return false;
    if (!HasModules(code)) return false;
    if (code.kind < kBarsKind || code.kind > kStackedRowsKind) return true;
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (!writer) return false;
    // Black in its own graphics state: visible whatever fill colour space
    // the host chose, and the host's fill colour holds again afterwards.
    writer->WriteSaveGS();
    writer->WriteFillColorGray(0);
    BarPainter paint(*writer, y, h, doc.Part<Drawing>().state.pageCoordMode == 1);
    switch (code.kind) {
        case kBarsKind: DrawBars(doc, paint, code, x, y, w, h); break;
        case kFourStateKind: DrawFourState(paint, code, x, y, w, h); break;
        case kTwoHeightKind: DrawTwoHeight(paint, code, x, y, w, h); break;
        default: DrawStacked(paint, code, x, y, w, h); break;
    }
    writer->WriteRestoreGS();
    return true;
}

}  // namespace zorva
