/*
 * Validates a report definition and gathers the split texts that a run will evaluate.
 * RptCompileReport takes the report over and checks it from the outside in: tag language version,
 * page, data source aliases and links, parameters, variables, then band by band. A failed check
 * leaves through VErr, which throws, so later steps rely on what earlier ones proved, for instance
 * that aliases are unique before master links are followed. CheckBand appends to the result as it
 * checks, and a throw discards that partial result along with the report.
 */
#include "report/rpt_compiler.h"

#include <cmath>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_container.h"
#include "report/rpt_error.h"
#include "report/rpt_expr_parse.h"
#include "report/rpt_tags.h"
#include "report/rpt_xml.h"

namespace zorva {

namespace {

constexpr int kMaxTagLangVersion = 1;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Names seen so far in one scope (aliases, bands, the elements of a band).
class TNameSet {
public:
    // An empty name is never a duplicate; a repeated one ends the compilation.
    void Check(const std::string& name, const std::string& label) {
        if (name.empty()) return;
        // Uses SameText, as the alias lookups do, so two names a lookup could not tell apart are
        // refused here.
        for (const std::string& seen : names_)
            if (dstr::SameText(seen, name))
                VErr(2104, label, "Duplicate name " + Quoted(name) + " at " + label);
        names_.push_back(name);
    }

private:
    std::vector<std::string> names_;
};

bool HasAlias(const TRptReport& report, const std::string& alias) {
    for (const TRptDataSourceDef& ds : report.datasources)
        if (dstr::SameText(ds.alias, alias)) return true;
    return false;
}

// The number is the zero-based index, so the third band, when unnamed, is reported as #2.
std::string BandLabel(const TRptBand& band, size_t index) {
    if (!band.name.empty()) return "band " + Quoted(band.name);
    return "band #" + IntToStr(static_cast<int64_t>(index)) + " (" + std::string(RptBandKindName(band.kind)) +
           ")";
}

std::string ElementLabel(const TRptBand& band, const TRptElement& element, size_t index) {
    if (!element.name.empty()) return "element " + Quoted(element.name);
    return std::string(RptBandKindName(band.kind)) + "[" + IntToStr(static_cast<int64_t>(index)) + "]";
}

// Splits one text into its segments and checks every tag's expression.
std::vector<std::string> CompileText(const std::string& text, int32_t version, const std::string& label) {
    std::vector<std::string> segs;
    // A tag split error keeps its own code, while an expression error raised through CheckExpr
    // below becomes 2102.
    try {
        segs = RptTagSplit(text, version);
    } catch (const ERptExprError& e) {
        VErr(e.code, label, label + ": " + e.what());
    }
    // Tags sit at the odd positions: for the segments "Total: ", "x" and "" only the one at index
    // 1 is parsed.
    for (size_t i = 1; i < segs.size(); i += 2)
        CheckExpr(RptTagSnippetToExpr(segs[i]), label + " {{" + segs[i] + "}}");
    return segs;
}

// bandNames is shared by the calls of one compilation, so band names must be unique in the report.
// Entries go to out.texts in the order of the calls, which keeps them sorted by band, then
// element.
void CheckBand(const TRptReport& report, const TRptBand& band, size_t b, TNameSet& bandNames,
               TRptCompiledReport& out) {
    const std::string label = BandLabel(band, b);
    bandNames.Check(band.name, label);
    // Written as "not above 0" so that a size that is not a number fails too.
    if (!(band.height > 0)) VErr(2101, label, label + ": height must be > 0");
    if ((band.kind == kRptBandGroupHeader || band.kind == kRptBandGroupFooter) && band.group.empty())
        VErr(2101, label, label + ": group band requires group=");
    // A report without data sources may have a detail band without data=.
    if (band.kind == kRptBandDetail && band.data.empty() && !report.datasources.empty())
        VErr(2101, label, label + ": detail band requires data=");
    if (!band.data.empty() && !HasAlias(report, band.data))
        VErr(2103, label, label + ": data alias " + Quoted(band.data) + " not defined");
    CheckExpr(band.group, label + ".group");
    CheckExpr(band.condition, label + ".condition");

    // Made anew for each band, so elements of different bands may share a name.
    TNameSet elementNames;
    for (size_t e = 0; e < band.elements.size(); ++e) {
        const TRptElement& element = *band.elements[e];
        const std::string elabel = ElementLabel(band, element, e);
        elementNames.Check(element.name, elabel);
        // Lines are exempt because a horizontal or vertical one has no extent in one direction.
        // The negated comparisons also refuse a NaN.
        if (element.kind != kRptElemLine && (!(element.w > 0) || !(element.h > 0)))
            VErr(2101, elabel, elabel + ": width/height must be > 0");
        if (!element.style.empty() && !report.FindStyle(element.style))
            VErr(2103, elabel, elabel + ": style " + Quoted(element.style) + " not defined");
        CheckExpr(element.visible, elabel + ".visible");
        if (element.kind == kRptElemText || element.kind == kRptElemBarcode) {
            const std::string& text = element.kind == kRptElemText ? element.text : element.barcodeData;
            // The indexes tie the segments back to their element, so bands and elements must not
            // be reordered after compilation.
            out.texts.push_back(TRptTextSegs{static_cast<int32_t>(b), static_cast<int32_t>(e),
                                             CompileText(text, report.tagLangVersion, elabel)});
        } else if (element.kind == kRptElemSubreport && element.ref.empty()) {
            VErr(2101, elabel, elabel + ": subreport requires ref=");
        }
    }
}

}  // namespace

void VErr(int32_t code, const std::string& context, const std::string& message) {
    throw ERptFormatError(code, context, message);
}

namespace {

// The page sizes a PDF may have (3 to 14,400 points a side), in millimetres.
// Every output draws the same page, so a size no output can draw is refused
// here rather than replaced by one of them and written as it is by another.
constexpr double kMinPageMm = 3 * 25.4 / 72;
// A point is 1/72 inch and an inch is 25.4 mm, so 3 points are about 1.058 mm and 14400 points are
// 200 inches, or 5080 mm.
constexpr double kMaxPageMm = 14400 * 25.4 / 72;

void CheckPage(const TRptPageDef& page) {
    // Negating the whole range test refuses a NaN too, as both of its comparisons are then false.
    const auto side = [](const char* name, double value) {
        if (!(value >= kMinPageMm && value <= kMaxPageMm))
            VErr(2101, "page",
                 "page " + std::string(name) + " " + FloatToStrInv(value) +
                     " mm is outside 3 to 14400 points (about 1.06 to 5080 mm)");
    };
    side("width", page.width);
    side("height", page.height);
    const auto finite = [](const char* name, double value) {
        if (!std::isfinite(value))
            VErr(2101, "page", "page " + std::string(name) + " must be a finite number");
    };
    finite("marginLeft", page.marginLeft);
    finite("marginTop", page.marginTop);
    finite("marginRight", page.marginRight);
    finite("marginBottom", page.marginBottom);
    finite("columnGap", page.columnGap);
}

// Returns a pointer into the report's own vector, or null for an unknown alias; it holds only
// while datasources is not resized.
const TRptDataSourceDef* FindDataSource(const TRptReport& report, const std::string& alias) {
    for (const TRptDataSourceDef& ds : report.datasources)
        if (dstr::SameText(ds.alias, alias)) return &ds;
    return nullptr;
}

// A detail opens after its master, so masters that lead back to the data
// source itself can never open. Walks each chain at most once per source.
void CheckMasterCycles(const TRptReport& report) {
    for (const TRptDataSourceDef& start : report.datasources) {
        const TRptDataSourceDef* ds = &start;
        std::string chain = Quoted(start.alias);
        // The step limit ends walks that enter a loop not containing their start. With B as master
        // of A, C of B and B of C, the walk from A stops after three steps without an error, and
        // the walk from B finds the cycle when it comes back to B.
        for (size_t steps = 0; steps < report.datasources.size() && !ds->masterAlias.empty(); ++steps) {
            ds = FindDataSource(report, ds->masterAlias);
            if (!ds) break;
            chain += " -> " + Quoted(ds->alias);
            // Comparing addresses works because ds and start both point into report.datasources
            // and non-empty aliases are unique by now.
            if (ds == &start)
                VErr(2103, "datasource " + Quoted(start.alias), "master-detail cycle: " + chain);
        }
    }
}

}  // namespace

void CheckExpr(const std::string& expr, const std::string& where) {
    if (expr.empty()) return;
    try {
        RptParseExpr(expr);
    } catch (const ERptExprError& e) {
        VErr(2102, where, "Expression error at " + where + ": " + e.what());
    }
}

std::unique_ptr<TRptCompiledReport> RptCompileReport(std::unique_ptr<TRptReport> report) {
    auto out = std::make_unique<TRptCompiledReport>();
    // Moved in first, so that r stays valid for as long as the result and a throw below frees
    // both.
    out->report = std::move(report);
    const TRptReport& r = *out->report;

    if (r.tagLangVersion > kMaxTagLangVersion)
        VErr(2007, "report",
             Format("Tag language version %d unsupported (max %d)",
                    {FmtArg(int64_t{r.tagLangVersion}), FmtArg(int64_t{kMaxTagLangVersion})}));

    if (r.page) CheckPage(*r.page);

    TNameSet aliases;
    for (const TRptDataSourceDef& ds : r.datasources)
        aliases.Check(ds.alias, "datasource " + Quoted(ds.alias));
    // Each link is checked before any chain is followed, so CheckMasterCycles meets only masters
    // that exist.
    for (const TRptDataSourceDef& ds : r.datasources) {
        if (ds.masterAlias.empty()) continue;
        const std::string label = "datasource " + Quoted(ds.alias);
        if (!HasAlias(r, ds.masterAlias))
            VErr(2103, label, "masterAlias " + Quoted(ds.masterAlias) + " is not a defined datasource");
        if (ds.masterField.empty() || ds.detailField.empty())
            VErr(2101, label, "master-detail link requires masterField= and detailField=");
    }
    CheckMasterCycles(r);
    for (const TRptParamDef& p : r.params) CheckExpr(p.defaultExpr, "param " + Quoted(p.name));
    for (const TRptVariableDef& v : r.variables) CheckExpr(v.init, "variable " + Quoted(v.name));

    TNameSet bandNames;
    for (size_t b = 0; b < r.bands.size(); ++b) CheckBand(r, *r.bands[b], b, bandNames, *out);
    return out;
}

std::unique_ptr<TRptCompiledReport> RptCompileFromXml(const std::string& xml) {
    return RptCompileReport(RptReportFromXml(xml));
}

std::unique_ptr<TRptCompiledReport> RptCompileFromBlob(const std::string& blob) {
    return RptCompileReport(RptLoadCompiled(blob));
}

}  // namespace zorva
