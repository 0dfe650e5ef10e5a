// Band layout and pagination of a layout run: band heights, pages with their
// page-level bands, columns, element nodes, line geometry and bands split
// over several columns or pages.

#include <algorithm>

#include "foundation/number_text.h"
#include "report/rpt_error.h"
#include "report/rpt_session.h"

namespace zorva {

namespace {

// Below this a text fragment at a slice boundary is not worth a node.
constexpr double kMinFragment = 0.01;
// A column needs at least this much body for a slice to make progress.
constexpr double kMinBody = 1.0;

}  // namespace

// Each column to the left adds its width plus one gap. With marginLeft 10, colWidth_ 60, columnGap
// 5 and column_ 2 the result is 10 + 2 * 65 = 140.
double TRptSession::ColX() const {
    return Page().marginLeft + column_ * (colWidth_ + Page().columnGap);
}

// An unknown style name falls back to the run's default style, so the node does not depend on the
// name being found.
const TRptStyle* TRptSession::ResolvedStyle(const TRptElement& e) const {
    const TRptStyle* s = Report().FindStyle(e.style);
    return s ? s : defaultStyle_.get();
}

// Segments are expanded anew on each call, so the result follows the values current at that
// moment; without segments the element's fixed text is returned.
std::string TRptSession::TextOf(int32_t band, int32_t element) {
    const TElemProgs& ep = bandProgs_[static_cast<size_t>(band)].elems[static_cast<size_t>(element)];
    if (ep.hasSegs) return ExpandElem(ep);
    const TRptElement& e = *Report().bands[static_cast<size_t>(band)]->elements[static_cast<size_t>(element)];
    return e.kind == kRptElemBarcode ? e.barcodeData : e.text;
}

// Measures only when the element may change height. With e.h 5 and a measured 8, canGrow gives 8
// and canShrink alone keeps 5; with a measured 3, canShrink gives 3 and canGrow alone keeps 5.
double TRptSession::TextHeight(const TRptElement& e, const std::string& text, const TRptStyle* style) {
    double height = e.h;
    if (!e.canGrow && !e.canShrink) return height;
    const double m = measurer_->MeasureHeight(text, e.w, style, e.wordWrap);
    if (e.canGrow && m > e.h) height = m;
    if (e.canShrink) height = std::min(height, m);
    return height;
}

// Starts from the declared height, so shrinking text cannot make the band smaller than that. Only
// growing or shrinking text is looked at: a band of height 10 with text at y 4 that measures 9
// needs 13.
double TRptSession::BandH(int32_t band) {
    const TRptBand& b = *Report().bands[static_cast<size_t>(band)];
    double need = b.height;
    for (size_t k = 0; k < b.elements.size(); ++k) {
        const TRptElement& e = *b.elements[k];
        if (e.kind != kRptElemText || (!e.canGrow && !e.canShrink)) continue;
        const double h = TextHeight(e, TextOf(band, static_cast<int32_t>(k)), Report().FindStyle(e.style));
        need = std::max(need, e.y + h);
    }
    return need;
}

// The page number variable is set before the first band is emitted, because background and header
// bands may show it. An embedded run gets no page-level bands, and its body starts right at the
// top margin.
double TRptSession::OpenPage() {
    // A band of absurd height would otherwise add pages until memory runs out.
    if (doc_->PageCount() >= kRptMaxPages)
        throw ERptDataError(9999, "Report layout: more than " + IntToStr(kRptMaxPages) + " pages");
    curPage_ = doc_->NewPage();
    column_ = 0;
    ctx_->SetVarValue(pageNoVar_, RVInt(curPage_->number));
    const TRptReport& r = Report();
    if (embedded_) {
        curY_ = Page().marginTop;
    } else {
        for (size_t i = 0; i < r.bands.size(); ++i) {
            if (r.bands[i]->kind != kRptBandBackground) continue;
            curY_ = Page().marginTop;
            EmitBand(static_cast<int32_t>(i));
        }
        // Backgrounds moved the cursor but take no space from the page, so the headers start again
        // at the top margin.
        curY_ = Page().marginTop;
        if (reportHeaderPending_) {
            // Cleared on first use, which keeps the report header off later pages.
            reportHeaderPending_ = false;
            for (size_t i = 0; i < r.bands.size(); ++i)
                if (r.bands[i]->kind == kRptBandReportHeader) EmitBand(static_cast<int32_t>(i));
        }
        for (size_t i = 0; i < r.bands.size(); ++i)
            if (r.bands[i]->kind == kRptBandPageHeader) EmitBand(static_cast<int32_t>(i));
    }
    // Advance returns to this height for the further columns, so they start below the page
    // headers.
    bodyTop_ = curY_;
    return bodyTop_;
}

// Returns the cursor as it stood at the end of the body, or 0 for an embedded run or when no page
// is open. Footers and overlays are emitted while curPage_ is still set, since EmitBand adds its
// nodes there.
double TRptSession::ClosePage() {
    if (!curPage_) return 0;
    double result = 0;
    if (!embedded_) {
        // Page-level bands are placed from the left margin, whichever column the body ended in.
        column_ = 0;
        const double saved = curY_;
        const TRptReport& r = Report();
        // Footers stack downwards from here: with height 297, marginBottom 10 and footerH_ 15 the
        // first one starts at 272.
        curY_ = Page().height - Page().marginBottom - footerH_;
        for (size_t i = 0; i < r.bands.size(); ++i)
            if (r.bands[i]->kind == kRptBandPageFooter) EmitBand(static_cast<int32_t>(i));
        for (size_t i = 0; i < r.bands.size(); ++i) {
            if (r.bands[i]->kind != kRptBandOverlay) continue;
            curY_ = Page().marginTop;
            EmitBand(static_cast<int32_t>(i));
        }
        // Footers and overlays moved the cursor; the body's end is put back.
        curY_ = saved;
        result = saved;
    }
    curPage_ = nullptr;
    return result;
}

// With two columns, column 0 moves to column 1 on the same page, and column 1 moves to a new page,
// where OpenPage resets column_ to 0.
void TRptSession::Advance() {
    if (column_ + 1 < Page().columns) {
        ++column_;
        curY_ = bodyTop_;
    } else {
        ClosePage();
        OpenPage();
    }
}

// Moves on at most once. If a fresh column is still too short, another would not help, and
// SplitEmit would loop without getting further, so the run fails here.
void TRptSession::EnsureRoom() {
    if (bodyBottom_ - curY_ >= kMinBody) return;
    Advance();
    if (bodyBottom_ - curY_ < kMinBody)
        throw ERptDataError(9999, "Report layout: no room for the body between page header and footer");
}

// A band that ends exactly at bodyBottom_ stays. There is no second check after the move, so bands
// taller than a whole body must be diverted beforehand, as EmitBandChecked does.
void TRptSession::NeedSpace(double h) {
    if (curY_ + h > bodyBottom_) Advance();
}

// Splits a band only if it fits neither the rest of this column nor a full body. With a body from
// 20 to 270 and the cursor at 200, height 100 moves to the next column, while height 300 is split
// starting at 200.
void TRptSession::EmitBandChecked(int32_t band) {
    const double h = BandH(band);
    if (curY_ + h > bodyBottom_ && h > bodyBottom_ - bodyTop_) {
        SplitEmit(band, h);
        return;
    }
    NeedSpace(h);
    EmitBand(band);
}

bool TRptSession::ElementVisible(int32_t band, int32_t element) {
    return EvalCond(bandProgs_[static_cast<size_t>(band)].elems[static_cast<size_t>(element)].visibleProg.get());
}

// Must follow the building of the node, because assigning a freshly built node resets these
// fields.
void TRptSession::Stamp(TRptLirNode& node, const TRptBand& band, const TRptElement& e) const {
    node.bandKind = band.kind;
    node.elemName = e.name;
    node.rowNo = mainDataset_ ? mainDataset_->RowNo() : 0;
}

// Needs an open page. A false condition leaves both the page and the cursor untouched.
void TRptSession::EmitBand(int32_t band) {
    const TRptBand& b = *Report().bands[static_cast<size_t>(band)];
    if (!EvalCond(bandProgs_[static_cast<size_t>(band)].cond.get())) return;
    const double H = BandH(band);
    // A band without elements works as a spacer and still takes its height.
    if (b.elements.empty()) {
        curY_ += H;
        return;
    }
    const double colX = ColX();
    const double top = curY_;
    // Lowest end reached by a subreport, 0 if none ran. With top 50 and H 20, an end at 90 leaves
    // the cursor at 90, but an end at 60 leaves it at 70.
    double maxSub = 0;
    for (size_t k = 0; k < b.elements.size(); ++k) {
        const int32_t ki = static_cast<int32_t>(k);
        if (!ElementVisible(band, ki)) continue;
        const TRptElement& e = *b.elements[k];
        const TRptStyle* style = ResolvedStyle(e);
        TRptLirNode node;
        switch (e.kind) {
        case kRptElemText: {
            const std::string t = TextOf(band, ki);
            // The node takes the grown or shrunk height, measured on the same expanded text that
            // it shows.
            node = RptLirTextNode(colX + e.x, curY_ + e.y, e.w, TextHeight(e, t, style), t, style, e.wordWrap);
            node.rotation = e.rotation;
            node.hasPh = HasPh(t);
            break;
        }
        case kRptElemLine:
            // H is passed along because a line can span or align to the whole band, not just its
            // own box.
            node = BuildLineNode(e, colX, curY_, H);
            break;
        case kRptElemShape:
            node = RptLirRectNode(colX + e.x, curY_ + e.y, e.w, e.h, style, e.shape);
            node.rotation = e.rotation;
            break;
        case kRptElemImage:
        case kRptElemBarcode:
            node = MediaNode(band, ki, colX + e.x, curY_ + e.y, style);
            node.rotation = e.rotation;
            break;
        // Remaining kinds run as subreports, which yield no node here, so continue skips the
        // stamping and adding below.
        default:
            maxSub = std::max(maxSub, EmitSubreport(e, colX, curY_ + e.y));
            continue;
        }
        Stamp(node, b, e);
        curPage_->Add(node);
    }
    // A subreport leaves the cursor at its end; the band still takes at
    // least its own height from where it began.
    if (maxSub > 0)
        curY_ = maxSub > top + H ? maxSub : top + H;
    else
        curY_ += H;
}

// Keeps the element's declared size. Rotation and the stamp are left to the caller.
TRptLirNode TRptSession::MediaNode(int32_t band, int32_t element, double x, double y, const TRptStyle* style) {
    const TRptElement& e = *Report().bands[static_cast<size_t>(band)]->elements[static_cast<size_t>(element)];
    TRptLirNode node = RptLirBlankNode();
    node.kind = e.kind == kRptElemImage ? kRptLirImage : kRptLirBarcode;
    node.x = x;
    node.y = y;
    node.w = e.w;
    node.h = e.h;
    node.style = style;
    if (e.kind == kRptElemImage) {
        node.source = e.source;
        node.stretch = e.stretch;
    } else {
        node.text = TextOf(band, element);
        node.barcodeType = e.type;
    }
    return node;
}

// Here colX and top are the band's origin on the page. Orient 2 gives a vertical line, 1 a
// horizontal one, and other values a free line between two points. Scope 1 stretches an upright or
// level line over the band or column, scope 2 between the page margins; otherwise it stays
// relative to the element's box.
TRptLirNode TRptSession::BuildLineNode(const TRptElement& e, double colX, double top, double H) const {
    const TRptPageDef& P = Page();
    const double L = e.x + colX, R = L + e.w, T = e.y + top, B = T + e.h;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (e.orient == 2) {
        const double x = e.hAlign == 1 ? L + e.w * 0.5 : e.hAlign == 2 ? R : L;
        x1 = x2 = x;
        if (e.scope == 1) {
            y1 = top;
            y2 = top + H;
        } else if (e.scope == 2) {
            y1 = P.marginTop;
            y2 = P.height - P.marginBottom;
        } else {
            const double n = e.length > 0 ? e.length : e.h;
            // With T 100, e.h 20 and length 8, vAlign 1 gives 106 to 114, vAlign 2 gives 112 to
            // 120, and otherwise 100 to 108. A length of 0 takes the full e.h.
            y1 = e.vAlign == 1 ? T + (e.h - n) * 0.5 : e.vAlign == 2 ? B - n : T;
            y2 = y1 + n;
        }
    } else if (e.orient == 1) {
        if (e.scope == 1) {
            x1 = colX;
            x2 = colX + colWidth_;
            // Aligned against the band's height H, so the element's own y plays no part.
            y1 = y2 = e.vAlign == 1 ? top + H * 0.5 : e.vAlign == 2 ? top + H : top;
        } else {
            y1 = y2 = e.vAlign == 1 ? T + e.h * 0.5 : e.vAlign == 2 ? B : T;
            if (e.scope == 2) {
                x1 = P.marginLeft;
                x2 = P.width - P.marginRight;
            } else {
                const double n = e.length > 0 ? e.length : e.w;
                x1 = e.hAlign == 1 ? L + (e.w - n) * 0.5 : e.hAlign == 2 ? R - n : L;
                x2 = x1 + n;
            }
        }
    } else if (e.scope == 2) {
        // Page coordinates are taken as they stand, without column or band offset.
        x1 = e.x;
        y1 = e.y;
        x2 = e.toX;
        y2 = e.toY;
    } else {
        x1 = L;
        y1 = T;
        // The end point counts from the band's origin, not from the line's start: with colX 30,
        // top 100, toX 50 and toY 8 it lies at 80, 108.
        x2 = e.toX + colX;
        y2 = top + e.toY;
    }
    // Looked up without the default style, so it may be null; the colour and width fallbacks below
    // test for that.
    const TRptStyle* style = Report().FindStyle(e.style);
    TRptLirNode node = RptLirLineNode(x1, y1, x2, y2, style);
    node.color = e.hasColor ? e.color : style ? style->borderColor : 0;
    node.lineWidth = e.width > 0 ? e.width : (style && style->borderWidth > 0) ? style->borderWidth : 0.2;
    node.dash = e.dash;
    node.cap = e.cap;
    node.doubleLine = e.doubleLine;
    return node;
}

// Here offset is the part of the band already placed and sliceEnd the end of the current slice,
// both measured from the band's top. With H 300, a body from 20 to 270 and the cursor at 200, the
// slices are 0 to 70 and 70 to 320, and the cursor ends at 20 + 230 = 250.
void TRptSession::SplitEmit(int32_t band, double H) {
    const TRptBand& b = *Report().bands[static_cast<size_t>(band)];
    if (!EvalCond(bandProgs_[static_cast<size_t>(band)].cond.get())) return;
    double offset = 0;
    for (;;) {
        // Must come before sliceEnd is computed: it guarantees a slice of at least kMinBody, so
        // offset grows and the loop ends.
        EnsureRoom();
        const double sliceEnd = offset + (bodyBottom_ - curY_);
        const double colX = ColX();
        for (size_t k = 0; k < b.elements.size(); ++k) {
            const int32_t ki = static_cast<int32_t>(k);
            if (!ElementVisible(band, ki)) continue;
            const TRptElement& e = *b.elements[k];
            const TRptStyle* style = ResolvedStyle(e);
            TRptLirNode node;
            if (e.kind == kRptElemText) {
                const std::string t = TextOf(band, ki);
                const double u = e.y, bottom = u + TextHeight(e, t, style);
                if (!(bottom > offset && u < sliceEnd)) continue;
                // Height of the text that falls in this slice. Text from 50 to 120 gives 20 in
                // slice 0 to 70, then 50 in slice 70 to 320.
                const double v = std::min(sliceEnd, bottom) - std::max(offset, u);
                if (!(v > kMinFragment)) continue;
                node = RptLirTextNode(colX + e.x, curY_ + std::max(u - offset, 0.0), e.w, v, t, style, e.wordWrap);
                // Each fragment carries the full text, so this tells how much of it came earlier:
                // 20 for the second fragment in that example.
                node.textSkip = std::max(offset - u, 0.0);
                node.hasPh = HasPh(t);
            } else {
                // Other kinds are not cut: the slice holding their top edge takes them whole, even
                // if they reach past its end. The half-open range keeps two slices from both
                // claiming an element on the boundary.
                if (!(offset <= e.y && e.y < sliceEnd)) continue;
                const double y = curY_ + e.y - offset;
                switch (e.kind) {
                case kRptElemLine:
                    // Passes the height at which the band's top would lie if it were not split,
                    // possibly above the page, so that e.y lands in the right place.
                    node = BuildLineNode(e, colX, curY_ - offset, H);
                    break;
                case kRptElemShape:
                    node = RptLirRectNode(colX + e.x, y, e.w, e.h, style, e.shape);
                    break;
                case kRptElemImage:
                case kRptElemBarcode:
                    node = MediaNode(band, ki, colX + e.x, y, style);
                    break;
                default:
                    // A subreport is not run inside a split band; its box stands in.
                    node = RptLirRectNode(colX + e.x, y, e.w, e.h, style, kRptShapeRectangle);
                    break;
                }
            }
            node.rotation = 0;
            Stamp(node, b, e);
            curPage_->Add(node);
        }
        if (sliceEnd >= H) break;
        curY_ = bodyBottom_;
        offset = sliceEnd;
        Advance();
    }
    // Only the last slice counts here; offset still holds where it began.
    curY_ += H - offset;
}

}  // namespace zorva
