#include "content/psr_delete.h"

#include <algorithm>
#include <vector>

#include "content/page_text_replace.h"
#include "content/psr_context.h"
#include "content/psr_edit.h"
#include "content/text_providers.h"
#include "content/text_runs.h"
#include "document/doc.h"
#include "reader/psr_content.h"

namespace zorva {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) { return std::string_view("/[]<>(){}%").find(c) != std::string_view::npos; }

// The end of the array opening at pos: brackets nest, strings inside are
// read whole so their brackets do not count.
size_t ArrayEnd(std::string_view c, size_t pos) {
    int depth = 0;
    size_t j = pos;
    while (j < c.size()) {
        const char ch = c[j];
        if (ch == '(') {
            j = LiteralEnd(c, j);
            continue;
        }
        if (ch == '<' && j + 1 < c.size() && c[j + 1] == '<') {
            j = ContentDictEnd(c, j);
            continue;
        }
        if (ch == '<') {
            j = HexEnd(c, j);
            continue;
        }
        ++j;
        if (ch == '[') ++depth;
        if (ch == ']' && --depth == 0) break;
    }
    return j;
}

// The number of show operators the text interpreter counts in program:
// the ordinals of ShowOrigins run over these.
int32_t CountShowOperators(const std::vector<PsrOp>& program) {
    int32_t n = 0;
    for (const PsrOp& op : program) {
        if ((op.op == "Tj" && !op.operands.empty()) || op.op == "TJ" || op.op == "'" || op.op == "\"") ++n;
    }
    return n;
}

bool InArea(const TextCutArea& area, const std::pair<double, double>& p) {
    return area.xmin <= p.first && p.first <= area.xmax && area.ymin <= p.second && p.second <= area.ymax;
}

}  // namespace

bool PsrDeleteTextArea(std::string_view c, const ShowOrigins& origins, int32_t showOperators,
                       const TextCutArea& area, std::string& out, int32_t& count, int64_t* split) {
    count = 0;
    out.assign(c);
    struct Cut {
        size_t first, end;  // [first, end)
        std::string keep;   // what stands in the cut's place
    };
    std::vector<Cut> cuts;
    int32_t shows = 0;
    size_t operands = 0;
    size_t sequenceStart = 0;
    // The first two operands of the sequence: a " operator's spacings.
    std::pair<size_t, size_t> spans[2]{};
    size_t i = 0;
    auto operand = [&](size_t at) {
        if (operands == 0) sequenceStart = at;
        if (operands < 2) spans[operands] = {at, at};
        ++operands;
    };
    // Marks where the operand just read ends.
    auto operandEnd = [&](size_t end) {
        if (operands > 0 && operands <= 2) spans[operands - 1].second = end;
    };
    while (i < c.size()) {
        const char ch = c[i];
        if (IsBlank(ch)) {
            ++i;
            continue;
        }
        if (const size_t opaque = OpaqueEnd(c, i); opaque != i) {
            i = opaque;
            continue;
        }
        if (ch == '(') {
            operand(i);
            i = LiteralEnd(c, i);
            operandEnd(i);
        } else if (ch == '<' && i + 1 < c.size() && c[i + 1] == '<') {
            operand(i);
            i = ContentDictEnd(c, i);
            operandEnd(i);
        } else if (ch == '<') {
            operand(i);
            i = HexEnd(c, i);
            operandEnd(i);
        } else if (ch == '[') {
            operand(i);
            i = ArrayEnd(c, i);
            operandEnd(i);
        } else if (ch == '/' || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.') {
            operand(i);
            size_t j = i + 1;
            while (j < c.size() && !IsBlank(c[j]) && !IsDelimiter(c[j])) ++j;
            i = j;
            operandEnd(i);
        } else {
            // A keyword; a stray closing byte is one of its own that matches
            // nothing.
            size_t j = i + 1;
            if (!IsDelimiter(ch))
                while (j < c.size() && !IsBlank(c[j]) && !IsDelimiter(c[j])) ++j;
            const std::string_view keyword = c.substr(i, j - i);
            const bool show =
                (keyword == "Tj" && operands > 0) || keyword == "TJ" || keyword == "'" || keyword == "\"";
            if (show) {
                ++shows;
                const auto it = origins.find(shows);
                const bool cut = area.all || (it != origins.end() && InArea(area, it->second));
                if (cut) {
                    // ' and " move to the next line before they show; the
                    // move stays, or every later line of the object would
                    // rise by one leading. " sets the spacings too.
                    std::string keep;
                    if (keyword == "'") {
                        keep = " T* ";
                    } else if (keyword == "\"" && operands >= 3) {
                        keep = " ";
                        keep.append(c.substr(spans[0].first, spans[0].second - spans[0].first))
                            .append(" Tw ");
                        keep.append(c.substr(spans[1].first, spans[1].second - spans[1].first))
                            .append(" Tc T* ");
                    } else if (keyword == "\"") {
                        keep = " T* ";
                    }
                    cuts.push_back({operands > 0 ? sequenceStart : i, j, std::move(keep)});
                }
            }
            operands = 0;
            i = j;
        }
    }
    if (shows != showOperators) return false;
    count = static_cast<int32_t>(std::min<size_t>(cuts.size(), INT32_MAX));
    if (cuts.empty()) return true;
    std::string result;
    result.reserve(c.size());
    size_t from = 0;
    int64_t newSplit = split ? *split : -1;
    for (const Cut& cut : cuts) {
        result.append(c.substr(from, cut.first - from));
        if (split && *split >= 0) {
            // Bytes cut before the split move it back (less what stands in
            // their place); a cut across it ends the copied part where the
            // cut begins, and its stand-in opens the part after.
            const auto s = static_cast<size_t>(*split);
            if (cut.end <= s) {
                newSplit -= static_cast<int64_t>(cut.end - cut.first) - static_cast<int64_t>(cut.keep.size());
            } else if (cut.first < s) {
                newSplit -= static_cast<int64_t>(s - cut.first);
            }
        }
        result.append(cut.keep);
        from = cut.end;
    }
    result.append(c.substr(from));
    out = std::move(result);
    if (split) *split = newSplit;
    return true;
}

bool PsrDeleteText(TRuzuvAduDoc& doc, PSRContext& ctx, const float* area) {
    std::string base;
    if (!ctx.EditBase(doc, base)) return false;
    int64_t split = PsrEditBaseSplit(doc, ctx, base.size());

    // Which text a show operator puts where is decided by the interpreter,
    // with the matrices in force, not by the raw positioning operands.
    const std::vector<PsrOp> program = PsrContentParser(base).Parse();
    DecodeInFontFn decode;
    AdvanceInFontFn advance;
    BuildTextProvidersH(doc, ctx.page - 1, &decode, &advance);
    ShowOrigins origins;
    for (const PsrTextRun& run :
         ExtractRuns(program, DecodeBytesFn(), decode, advance, IsVerticalFn(), LookupFormFn()))
        origins.emplace(run.showIndex, std::make_pair(run.x, run.y));

    TextCutArea cut;
    if (!area) {
        cut.all = true;
    } else {
        cut.xmin = std::min(area[0], area[2]);
        cut.xmax = std::max(area[0], area[2]);
        cut.ymin = std::min(area[1], area[3]);
        cut.ymax = std::max(area[1], area[3]);
    }
    std::string out;
    int32_t count = 0;
    if (!PsrDeleteTextArea(base, origins, CountShowOperators(program), cut, out, count, &split)) return false;
    // Text shown by the forms the page draws goes where they show it: the
    // area is on the page, their origins are placed there too.
    std::vector<std::pair<uint32_t, std::string>> formEdits;
    for (const DrawnForm& form : ctx.forms) {
        std::string formBase;
        if (!ctx.FormBase(doc, form.pool, formBase)) continue;
        std::vector<PsrOp> formProgram;
        ShowOrigins formOrigins;
        for (const PsrTextRun& run : PsrFormRuns(doc, ctx.page - 1, form, formBase, formProgram))
            formOrigins.emplace(run.showIndex, std::make_pair(run.x, run.y));
        std::string formOut;
        int32_t formCount = 0;
        if (PsrDeleteTextArea(formBase, formOrigins, CountShowOperators(formProgram), cut, formOut,
                              formCount) &&
            formCount > 0)
            formEdits.emplace_back(form.pool, std::move(formOut));
    }
    PsrCommitText(ctx, std::move(out), split);
    for (auto& [pool, text] : formEdits) PsrCommitForm(ctx, pool, std::move(text));
    return true;
}

}  // namespace zorva
