/*
 * Sets up what a report run needs before layout: variables, datasets and compiled expressions, all
 * held by one data context. OpenData fills the context from the parameters and the report
 * definition, then CompilePrograms compiles the expressions of each band and element against it.
 * During layout, EvalCond and ExpandElem run those programs on whatever row and variable values
 * the context holds at that moment. Parameters and the base directory must therefore be set before
 * the run starts.
 */
#include "report/rpt_session.h"

#include <utility>

#include "foundation/strings.h"
#include "report/rpt_error.h"
#include "report/rpt_tags.h"

namespace zorva {

TRptSession::TRptSession(TRptCompiledReport* report, TRptProviderRegistry* registry, IRptFuncTable* userFuncs,
                         IRptTextMeasurer* measurer)
    : report_(report),
      registry_(registry),
      userFuncs_(userFuncs),
      measurer_(measurer),
      ctx_(std::make_unique<TRptDataContext>()),
      defaultStyle_(std::make_unique<TRptStyle>()) {
    // Without a measurer from the caller the session makes and owns a simple one. A measurer
    // passed in is only borrowed and must outlive the session.
    if (!measurer_) {
        ownMeasurer_ = std::make_unique<TRptSimpleMeasurer>();
        measurer_ = ownMeasurer_.get();
    }
    ctx_->SetUserFuncs(userFuncs_);
}

// Programs belong to the context that compiled them, so they go first.
TRptSession::~TRptSession() {
    bandProgs_.clear();
    ctx_.reset();
}

void TRptSession::SetParam(const std::string& name, const TRptValue& value) {
    RptSetParam(params_, name, value);
}

// Any separator already there is kept; otherwise this platform's own goes on.
void TRptSession::SetBaseDir(const std::string& dir) {
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\'))
        baseDir_ = dir;
    else
        baseDir_ = dir + "/";
}

// The order matters: parameters come first, then the built-in variables, then the report's
// variables, whose initial expressions may use everything declared before them. Datasets are added
// last, so no default or initial expression can read a row.
void TRptSession::OpenData() {
    const TRptReport& r = Report();
    // Parameters the report does not define are declared too, and default expressions can already
    // refer to them.
    for (const TRptParam& p : params_) ctx_->DeclareVar(p.name, p.value);
    for (const TRptParamDef& def : r.params) {
        TRptValue value = RVNull();
        bool given = false;
        for (const TRptParam& p : params_) {
            if (dstr::SameText(p.name, def.name)) {
                value = p.value;
                given = true;
                break;
            }
        }
        // The default is evaluated only if no value was given; a parameter explicitly set to null
        // stays null.
        if (!given && !def.defaultExpr.empty()) value = ctx_->Eval(def.defaultExpr);
        ctx_->DeclareVar(def.name, value);
    }
    pageNoVar_ = ctx_->DeclareVar("PageNo", RVInt(0));
    rowNumVar_ = ctx_->DeclareVar("RowNum", RVInt(0));
    // The page total is unknown during layout, so the variable holds a placeholder text that
    // PatchPlaceholders replaces at the end.
    ctx_->DeclareVar("TotalPages", RVStr(std::string(RPT_PH_TOTALPAGES)));
    for (const TRptVariableDef& def : r.variables)
        ctx_->DeclareVar(def.name, def.init.empty() ? RVNull() : ctx_->Eval(def.init));
    for (const TRptDataSourceDef& ds : r.datasources) {
        IPtr<IRptCursor> cursor = registry_->Open(ds.provider, ds.conn, ds.query, params_);
        ctx_->AddDataset(ds.alias, std::move(cursor), false);
    }
    // Linking needs a second pass, because a detail source may be listed before its master.
    for (const TRptDataSourceDef& ds : r.datasources) {
        if (ds.masterAlias.empty()) continue;
        TRptDataset* master = ctx_->DatasetByAlias(ds.masterAlias);
        TRptDataset* detail = ctx_->DatasetByAlias(ds.alias);
        // The compiler checked the alias; a null here would be a definition
        // changed behind its back.
        if (!master || !detail)
            throw ERptDataError(4004, "Unknown master data source \"" + ds.masterAlias + "\"");
        master->AddDetail(detail, ds.masterField, ds.detailField);
    }
}

// Gives the group level whose aggregates a band uses, or -1 for none. With headers for country and
// then city, a city footer gets 1. The count must follow the order of groupHeaders_ in Run, since
// RunData resets aggregates by that same level.
int32_t TRptSession::AggScopeOf(const TRptBand* band) const {
    if (!band || band->group.empty()) return -1;
    if (band->kind != kRptBandGroupHeader && band->kind != kRptBandGroupFooter) return -1;
    int32_t level = 0;
    for (const auto& b : Report().bands) {
        if (b->kind != kRptBandGroupHeader) continue;
        if (dstr::SameText(b->group, band->group)) return level;
        ++level;
    }
    return -1;
}

// Builds bandProgs_ in parallel with the report's bands, and elems in parallel with each band's
// elements, so one index serves both. An empty expression leaves a null program.
void TRptSession::CompilePrograms() {
    const TRptReport& r = Report();
    bandProgs_.clear();
    bandProgs_.resize(r.bands.size());
    for (size_t i = 0; i < r.bands.size(); ++i) {
        const TRptBand& band = *r.bands[i];
        TBandProgs& progs = bandProgs_[i];
        ctx_->SetAggScope(AggScopeOf(&band));
        if (!band.condition.empty()) progs.cond = ctx_->CompileExpr(band.condition);
        if (!band.group.empty()) progs.groupProg = ctx_->CompileExpr(band.group);
        progs.elems.resize(band.elements.size());
        for (size_t k = 0; k < band.elements.size(); ++k) {
            const TRptElement& e = *band.elements[k];
            if (!e.visible.empty()) progs.elems[k].visibleProg = ctx_->CompileExpr(e.visible);
        }
    }
    for (const TRptTextSegs& entry : report_->texts) {
        if (entry.band < 0 || static_cast<size_t>(entry.band) >= bandProgs_.size()) continue;
        TBandProgs& progs = bandProgs_[static_cast<size_t>(entry.band)];
        if (entry.element < 0 || static_cast<size_t>(entry.element) >= progs.elems.size()) continue;
        ctx_->SetAggScope(AggScopeOf(r.bands[static_cast<size_t>(entry.band)].get()));
        TElemProgs& ep = progs.elems[static_cast<size_t>(entry.element)];
        ep.segs = entry.segs;
        ep.hasSegs = true;
        ep.segProgs.clear();
        ep.segProgs.resize(entry.segs.size());
        // Segments alternate, starting with plain text: in "Total: ", an expression and " EUR",
        // only index 1 is compiled. Even entries of segProgs stay null.
        for (size_t s = 1; s < entry.segs.size(); s += 2)
            ep.segProgs[s] = ctx_->CompileExpr(RptTagSnippetToExpr(entry.segs[s]));
    }
    // Back to no group, so that an expression compiled later does not inherit the last band's
    // scope.
    ctx_->SetAggScope(-1);
}

// No program means no condition was written, which counts as true.
bool TRptSession::EvalCond(const TRptExprProgram* program) {
    if (!program) return true;
    return AsCond(ctx_->EvalProgram(*program));
}

// Joins the segments in order, copying the even ones and evaluating the odd ones now, so the
// result reflects the current row. An odd segment without a program adds nothing.
std::string TRptSession::ExpandElem(const TElemProgs& programs) {
    std::string out;
    for (size_t s = 0; s < programs.segs.size(); ++s) {
        if (s % 2 == 0) {
            out += programs.segs[s];
        } else if (s < programs.segProgs.size() && programs.segProgs[s]) {
            out += AsStrV(ctx_->EvalProgram(*programs.segProgs[s]));
        }
    }
    return out;
}

bool TRptSession::HasPh(const std::string& text) { return text.find(RPT_PH_TOTALPAGES) != std::string::npos; }

}  // namespace zorva
