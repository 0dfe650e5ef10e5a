// The whole layout of one report: the data loop with nested groups, the
// summary, subreports run as child sessions and copied into the page, and
// the total page count written into the texts that asked for it.

#include <algorithm>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "foundation/unicode_text.h"
#include "foundation/utf8_files.h"
#include "report/rpt_error.h"
#include "report/rpt_session.h"

namespace zorva {

namespace {

// The bodyBottom of a subreport run: its single page never breaks.
constexpr double kUnboundedBottom = 10000000.0;
// EmitSubreport drops a text slice that is no taller than this, so rounding at a page cut leaves
// no sliver of text on either side.
constexpr double kMinFragment = 0.01;

// A leading slash of either kind or a colon in second place, as in "C:x", marks a path that
// SubreportFor must not prefix with the base directory.
bool IsRooted(const std::string& ref) {
    return (!ref.empty() && (ref[0] == '/' || ref[0] == '\\')) || (ref.size() >= 2 && ref[1] == ':');
}

bool StartsWithMagic(const std::string& bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "ZRPC") == 0; }

// Whether a group value moved: a not-equal comparison, where two nulls are
// equal and a null beside a value is a change.
bool GroupChanged(const TRptValue& before, const TRptValue& now) {
    // When the comparison gives no boolean, only nullness decides: null against 5 is a change,
    // null against null is not.
    const TRptValue ne = ValCompare(kRptCmpNe, before, now);
    if (ne.kind == kRptVBool) return ne.boolean;
    return (before.kind == kRptVNull) != (now.kind == kRptVNull);
}

}  // namespace

void TRptSession::SetRowNum(int32_t rowNo) { ctx_->SetVarValue(rowNumVar_, RVInt(rowNo)); }

// Lays out the whole report and hands over the finished document. OpenData comes first because the
// programs compiled next may name the variables and datasets it declares. The band lists, column
// sizes and pending header must be ready before the first page opens.
std::unique_ptr<TRptLirDoc> TRptSession::Run() {
    OpenData();
    CompilePrograms();

    const TRptReport& r = Report();
    const TRptPageDef& P = Page();
    footerH_ = 0;
    for (const auto& b : r.bands)
        if (b->kind == kRptBandPageFooter) footerH_ += b->height;
    // With a page height of 800, a bottom margin of 40 and footers of 30 in all, the body ends at
    // 730.
    bodyBottom_ = embedded_ ? kUnboundedBottom : P.height - P.marginBottom - footerH_;
    const int32_t columns = P.columns < 1 ? 1 : P.columns;
    // The gaps lie only between columns: width 600, margins of 30 each, 3 columns and a gap of 15
    // give (600 - 60 - 30) / 3 = 170.
    colWidth_ = (P.width - P.marginLeft - P.marginRight - (columns - 1) * P.columnGap) / columns;

    groupHeaders_.clear();
    groupFooters_.clear();
    details_.clear();
    // A header's position in groupHeaders_ is its group level, 0 being the outermost. Footers are
    // addressed by the same level, so both lists keep the order of the bands.
    for (size_t i = 0; i < r.bands.size(); ++i) {
        const int32_t bi = static_cast<int32_t>(i);
        if (r.bands[i]->kind == kRptBandGroupHeader) groupHeaders_.push_back(bi);
        if (r.bands[i]->kind == kRptBandDetail) details_.push_back(bi);
        if (r.bands[i]->kind == kRptBandGroupFooter) groupFooters_.push_back(bi);
    }
    groupValues_.assign(groupHeaders_.size(), RVNull());
    mainDataset_ = nullptr;
    // The first detail band alone names the dataset that drives the loop; without an alias there,
    // RunData prints the details once.
    if (!details_.empty()) {
        const std::string& alias = r.bands[static_cast<size_t>(details_.front())]->data;
        if (!alias.empty()) mainDataset_ = ctx_->DatasetByAlias(alias);
    }
    reportHeaderPending_ = !r.BandsOf(kRptBandReportHeader).empty();

    doc_ = std::make_unique<TRptLirDoc>();
    doc_->pageWidth = P.width;
    doc_->pageHeight = P.height;
    try {
        OpenPage();
        RunData();
        for (size_t i = 0; i < r.bands.size(); ++i)
            if (r.bands[i]->kind == kRptBandSummary) EmitBandChecked(static_cast<int32_t>(i));
        ClosePage();
        PatchPlaceholders();
    } catch (...) {
        // The page belongs to the document, so the pointer is cleared before the document goes.
        curPage_ = nullptr;
        doc_.reset();
        throw;
    }
    // The document takes the default style and the compiled subreports along, so they live as long
    // as it does. A fresh style keeps the session's own pointer from being null.
    doc_->defaultStyle = std::move(defaultStyle_);
    defaultStyle_ = std::make_unique<TRptStyle>();
    for (TPair& pair : subreports_) doc_->AdoptOwnedAny(std::move(pair.report));
    subreports_.clear();
    return std::move(doc_);
}

// Closes groups from the innermost outwards, stopping at breakLevel: with three groups and
// breakLevel 1, footer 2 prints, then footer 1.
void TRptSession::EmitFooters(int32_t breakLevel) {
    for (size_t i = groupFooters_.size(); i-- > 0;) {
        if (static_cast<int32_t>(i) < breakLevel) break;
        EmitBandChecked(groupFooters_[i]);
    }
}

// Reads one row ahead, since only the next row shows that a group has ended. By then the dataset
// has moved on, so the old row is put back while the footers print.
void TRptSession::RunData() {
    if (!mainDataset_) {
        for (int32_t d : details_) EmitBandChecked(d);
        return;
    }
    TRptDataset& ds = *mainDataset_;
    // The loop advances the aggregates itself; otherwise the row read ahead could enter the totals
    // before the old group's footers had printed.
    ds.SetManualAggregates(true);
    // With no rows there are no group headers, details or footers; Run still goes on to the
    // summary.
    if (!ds.Fetch()) return;
    ds.AdvanceAggregates();
    SetRowNum(ds.RowNo());
    for (size_t k = 0; k < groupHeaders_.size(); ++k) {
        const auto& prog = bandProgs_[static_cast<size_t>(groupHeaders_[k])].groupProg;
        groupValues_[k] = prog ? ctx_->EvalProgram(*prog) : RVNull();
        EmitBandChecked(groupHeaders_[k]);
    }
    for (;;) {
        SetRowNum(ds.RowNo());
        for (int32_t d : details_) EmitBandChecked(d);
        const std::vector<TRptValue> kept = ds.CurrentRowCopy();
        const int32_t keptNo = ds.RowNo();
        const bool more = ds.Fetch();
        int32_t breakLevel = -1;
        if (more) {
            // The outermost changed level wins, but the loop runs on so that every level stores
            // its new value. Going from DE/Berlin to FR/Paris gives breakLevel 0 and still updates
            // the city for the next comparison.
            for (size_t k = 0; k < groupHeaders_.size(); ++k) {
                const auto& prog = bandProgs_[static_cast<size_t>(groupHeaders_[k])].groupProg;
                TRptValue now = prog ? ctx_->EvalProgram(*prog) : RVNull();
                if (breakLevel < 0 && GroupChanged(groupValues_[k], now)) breakLevel = static_cast<int32_t>(k);
                groupValues_[k] = std::move(now);
            }
            if (breakLevel < 0) {
                ds.AdvanceAggregates();
                continue;
            }
        } else {
            // The end of the data closes all groups, as if the outermost value had changed.
            breakLevel = 0;
        }
        ds.SetOverrideRow(kept);
        SetRowNum(keptNo);
        try {
            EmitFooters(breakLevel);
        } catch (...) {
            // The override must not outlast the footers, even when one of them throws.
            ds.SetOverrideRow({});
            throw;
        }
        ds.SetOverrideRow({});
        // The reset waits until the footers have printed their totals and comes before the
        // advance, so the new row is the first one counted in the new group.
        ds.ResetAggregatesScoped(breakLevel);
        if (!more) return;
        ds.AdvanceAggregates();
        SetRowNum(ds.RowNo());
        for (size_t k = static_cast<size_t>(breakLevel); k < groupHeaders_.size(); ++k)
            EmitBandChecked(groupHeaders_[k]);
    }
}

// Each subreport is compiled once per session and then found again by its ref. The returned
// pointer stays valid when the list grows, because only the owning pointers move.
TRptCompiledReport* TRptSession::SubreportFor(const std::string& ref) {
    for (TPair& pair : subreports_)
        if (dstr::SameText(pair.ref, ref)) return pair.report.get();
    std::string path = ref;
    if (!baseDir_.empty() && !IsRooted(ref)) path = baseDir_ + ref;
    if (!RptFileExistsUtf8(path)) throw ERptDataError(5002, "Subreport file not found: " + path);
    std::string bytes;
    if (!RptReadFileUtf8Path(path, bytes)) bytes.clear();
    std::unique_ptr<TRptCompiledReport> compiled =
        StartsWithMagic(bytes) ? RptCompileFromBlob(bytes) : RptCompileFromXml(RptUtf8Sanitize(bytes));
    subreports_.push_back(TPair{ref, std::move(compiled)});
    return subreports_.back().report.get();
}

// Runs the child on one endless page, then cuts that page into slices that fit the parent's
// columns. Returns the y just below the last slice.
double TRptSession::EmitSubreport(const TRptElement& e, double colX, double y) {
    // Tested before the child is loaded or run, so a report that includes itself ends in an error
    // instead of endless recursion.
    if (depth_ >= kRptMaxSubreportDepth)
        throw ERptDataError(5001, "Subreport nesting exceeds 8 levels (cycle?) at \"" + e.ref + "\"");
    TRptCompiledReport* compiled = SubreportFor(e.ref);

    std::unique_ptr<TRptLirDoc> childDoc;
    {
        TRptSession child(compiled, registry_, userFuncs_, measurer_);
        child.depth_ = depth_ + 1;
        child.embedded_ = true;
        if (!baseDir_.empty()) child.SetBaseDir(baseDir_);
        for (const TRptParam& p : params_) child.SetParam(p.name, p.value);
        // The current master row reaches the child as parameters named after its fields.
        if (mainDataset_) {
            for (int32_t f = 0; f < mainDataset_->BaseFieldCount(); ++f)
                child.SetParam(mainDataset_->FieldName(f), mainDataset_->GetFieldValue(f));
        }
        childDoc = child.Run();
    }
    // Ownership moves to the parent document before the child document dies, since the copied
    // nodes may still refer to these objects. Clearing the child's lists leaves a single owner.
    doc_->AdoptOwned(std::move(childDoc->defaultStyle));
    for (auto& s : childDoc->ownedStyles) doc_->ownedStyles.push_back(std::move(s));
    childDoc->ownedStyles.clear();
    for (const TRptOwnedObject& o : childDoc->ownedObjects) doc_->ownedObjects.push_back(o);
    childDoc->ownedObjects.clear();

    const TRptLirPage* page = childDoc->PageCount() > 0 ? childDoc->Page(0) : nullptr;
    // S is the height of the content. A line's y2 is checked separately because it can lie below y
    // + h.
    double S = 0;
    if (page) {
        for (int32_t n = 0; n < page->count; ++n) {
            const TRptLirNode& node = page->nodes[static_cast<size_t>(n)];
            S = std::max(S, node.y + node.h);
            if (node.kind == kRptLirLine) S = std::max(S, node.y2);
        }
    }

    curY_ = y;
    double offset = 0;
    const TRptLirPage* startPage = curPage_;
    const int32_t startColumn = column_;
    for (;;) {
        EnsureRoom();
        // offset and sliceEnd are child coordinates. With bodyBottom_ at 730 and curY_ at 600, the
        // first slice covers 0 to 130, and the next one starts at 130.
        const double sliceEnd = offset + (bodyBottom_ - curY_);
        // A continuation sits in the column it moved to, not the first one.
        const double dx = (curPage_ == startPage && column_ == startColumn ? colX : ColX()) + e.x;
        for (int32_t n = 0; page && n < page->count; ++n) {
            TRptLirNode node = page->nodes[static_cast<size_t>(n)];
            if (node.kind == kRptLirText) {
                // Text is split at the cut. A text at y 120, 30 high, cut at 130, shows 10 here;
                // the next slice shows the remaining 20 with textSkip raised by 10.
                const double v = std::min(sliceEnd, node.y + node.h) - std::max(offset, node.y);
                if (!(node.y + node.h > offset && node.y < sliceEnd && v > kMinFragment)) continue;
                node.textSkip += std::max(offset - node.y, 0.0);
                node.x += dx;
                node.y = curY_ + std::max(node.y - offset, 0.0);
                node.h = v;
            } else {
                // Other nodes are not split: the slice that holds their top edge takes them whole,
                // so none is drawn twice.
                if (!(offset <= node.y && node.y < sliceEnd)) continue;
                node.x += dx;
                node.y = curY_ + node.y - offset;
                if (node.kind == kRptLirLine) {
                    node.x2 += dx;
                    node.y2 = curY_ + node.y2 - offset;
                }
            }
            curPage_->Add(node);
        }
        // An empty child has S = 0 and finishes on the first pass without moving curY_.
        if (sliceEnd >= S) {
            curY_ += S - offset;
            return curY_;
        }
        curY_ = bodyBottom_;
        offset = sliceEnd;
        Advance();
    }
}

// Must run after the last page is closed, when the page count is final. "Page 2 of " followed by
// the placeholder becomes "Page 2 of 12" in a document of 12 pages.
void TRptSession::PatchPlaceholders() {
    const std::string total = IntToStr(doc_->PageCount());
    for (int32_t p = 0; p < doc_->PageCount(); ++p) {
        TRptLirPage* page = doc_->Page(p);
        for (int32_t n = 0; n < page->count; ++n) {
            const TRptLirNode& node = page->nodes[static_cast<size_t>(n)];
            if (!node.hasPh) continue;
            std::string out;
            size_t at = 0;
            for (;;) {
                const size_t hit = node.text.find(RPT_PH_TOTALPAGES, at);
                if (hit == std::string::npos) break;
                out.append(node.text, at, hit - at);
                out += total;
                // The search resumes behind the placeholder, so several in one text are all
                // replaced.
                at = hit + RPT_PH_TOTALPAGES.size();
            }
            out.append(node.text, at, std::string::npos);
            page->SetText(n, out);
        }
    }
}

}  // namespace zorva
