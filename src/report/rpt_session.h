#pragma once

// One layout run of a compiled report: binds the parameters, variables and
// data sources into an expression context, compiles every band and element
// expression once, then lays the bands out row by row, with groups, columns,
// page breaks and subreports, into a laid-out document. A subreport runs as
// a child session on one unbounded page whose output is copied into the
// parent's page like a split band.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/rpt_compiler.h"
#include "report/rpt_data_context.h"
#include "report/rpt_expr_compile.h"
#include "report/rpt_lir.h"
#include "report/rpt_measure.h"
#include "report/rpt_model.h"
#include "report/rpt_provider.h"
#include "report/rpt_value.h"

namespace zorva {

// A subreport may itself hold subreports up to this many levels below the
// main run; a deeper chain (or a report that names itself) fails with 5001.
inline constexpr int32_t kRptMaxSubreportDepth = 8;

// A run stops with an error rather than lay out more pages than this.
inline constexpr int32_t kRptMaxPages = 100000;

class TRptSession {
public:
    struct TElemProgs {
        std::unique_ptr<TRptExprProgram> visibleProg;
        // One slot per segment; only tag segments (odd positions) have a program.
        std::vector<std::unique_ptr<TRptExprProgram>> segProgs;
        std::vector<std::string> segs;
        bool hasSegs = false;
    };
    struct TBandProgs {
        std::unique_ptr<TRptExprProgram> cond;
        std::unique_ptr<TRptExprProgram> groupProg;
        std::vector<TElemProgs> elems;
    };
    struct TPair {
        std::string ref;
        std::unique_ptr<TRptCompiledReport> report;
    };

    // report and registry must outlive the run; userFuncs and measurer may be
    // null (a null measurer is replaced by a font-size estimate).
    TRptSession(TRptCompiledReport* report, TRptProviderRegistry* registry, IRptFuncTable* userFuncs,
                IRptTextMeasurer* measurer);
    ~TRptSession();
    TRptSession(const TRptSession&) = delete;
    TRptSession& operator=(const TRptSession&) = delete;

    // Replaces the value of a parameter of the same name in any ASCII letter
    // case (keeping its first spelling), else appends one.
    void SetParam(const std::string& name, const TRptValue& value);
    // Relative subreport references are read from this directory.
    void SetBaseDir(const std::string& dir);

    // Lays the report out once; the caller owns the result. Errors of the
    // data, the expressions and subreports pass through and the partly built
    // document is dropped.
    std::unique_ptr<TRptLirDoc> Run();

    // Set-up steps of Run, exposed for tests.
    void OpenData();
    void CompilePrograms();
    int32_t AggScopeOf(const TRptBand* band) const;
    bool EvalCond(const TRptExprProgram* program);
    std::string ExpandElem(const TElemProgs& programs);
    static bool HasPh(const std::string& text);

    const std::vector<TRptParam>& Params() const { return params_; }
    const std::string& BaseDir() const { return baseDir_; }
    TRptDataContext& Context() { return *ctx_; }

private:
    // Band layout and pagination.
    double BandH(int32_t band);
    double TextHeight(const TRptElement& e, const std::string& text, const TRptStyle* style);
    std::string TextOf(int32_t band, int32_t element);
    const TRptStyle* ResolvedStyle(const TRptElement& e) const;
    double OpenPage();
    double ClosePage();
    void Advance();
    // Advances when less than 1 mm of the body remains; a fresh page without
    // that much room cannot make progress and ends the run.
    void EnsureRoom();
    void NeedSpace(double h);
    void EmitBandChecked(int32_t band);
    void EmitBand(int32_t band);
    void SplitEmit(int32_t band, double height);
    // An image or barcode node with its full box at (x, y).
    TRptLirNode MediaNode(int32_t band, int32_t element, double x, double y, const TRptStyle* style);
    TRptLirNode BuildLineNode(const TRptElement& e, double colX, double bandTop, double bandHeight) const;
    double ColX() const;
    void Stamp(TRptLirNode& node, const TRptBand& band, const TRptElement& e) const;
    bool ElementVisible(int32_t band, int32_t element);

    // Run, subreports and total pages.
    double EmitSubreport(const TRptElement& e, double colX, double y);
    TRptCompiledReport* SubreportFor(const std::string& ref);
    void PatchPlaceholders();
    void RunData();
    void EmitFooters(int32_t breakLevel);
    void SetRowNum(int32_t rowNo);

    const TRptPageDef& Page() const { return *report_->report->page; }
    const TRptReport& Report() const { return *report_->report; }

    TRptCompiledReport* report_;
    TRptProviderRegistry* registry_;
    IRptFuncTable* userFuncs_;
    IRptTextMeasurer* measurer_;
    std::unique_ptr<IRptTextMeasurer> ownMeasurer_;
    std::unique_ptr<TRptDataContext> ctx_;
    std::vector<TRptParam> params_;
    std::vector<TBandProgs> bandProgs_;
    std::unique_ptr<TRptStyle> defaultStyle_;
    std::unique_ptr<TRptLirDoc> doc_;
    TRptLirPage* curPage_ = nullptr;
    double curY_ = 0;
    int32_t column_ = 0;
    int32_t pageNoVar_ = -1;
    int32_t rowNumVar_ = -1;
    TRptDataset* mainDataset_ = nullptr;
    std::vector<int32_t> groupHeaders_;
    std::vector<int32_t> groupFooters_;
    std::vector<int32_t> details_;
    std::vector<TRptValue> groupValues_;
    double bodyTop_ = 0;
    double bodyBottom_ = 0;
    double footerH_ = 0;
    double colWidth_ = 0;
    std::string baseDir_;
    int32_t depth_ = 0;
    bool embedded_ = false;
    bool reportHeaderPending_ = false;
    std::vector<TPair> subreports_;
};

}  // namespace zorva
