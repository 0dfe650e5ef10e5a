/*
 * Interprets a parsed content program and records a run, with text, position, size and advance,
 * for each non-empty string it shows. RunProg executes the operators; DoShow decodes a string,
 * places it with the text matrix and the CTM, and moves the text matrix on by its advance. A Do
 * runs the form's program through RunProg again, one level deeper. Runs, show counter and form
 * budget are shared by all levels, while graphics and text state are not.
 */
#include "content/text_runs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "document/work_report.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

// The state that q saves and Q restores. The text and line matrices stay outside it, in Extractor,
// so q and Q don't move the text position.
struct TGfxState {
    PsrMatrix ctm;
    double fontSize = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    double hScale = 1.0;
    double leading = 0;
    double rise = 0;
    std::string font;
};

PsrMatrix Translate(double tx, double ty) { return PsrMatrix{1, 0, 0, 1, tx, ty}; }

// Forms that draw other forms many times over multiply their work at each
// level; past this many operators run inside forms, further forms are
// skipped so hostile content cannot stall or exhaust the interpreter.
constexpr int64_t kFormWorkBudget = 2'000'000;

// Array items count too, as each may become a run: one TJ with 1000 pieces costs 1001, not 1.
int64_t ProgramCost(const std::vector<PsrOp>& program) {
    int64_t cost = 0;
    for (const PsrOp& op : program) {
        cost += 1;
        for (const PsrOperand& operand : op.operands) cost += static_cast<int64_t>(operand.items.size());
    }
    return cost;
}

class Extractor {
public:
    explicit Extractor(const TextProviders& providers) : p_(providers) {}

    void RunProg(const std::vector<PsrOp>& program, const PsrMatrix& matrix, int32_t depth);
    std::vector<PsrTextRun> Take() { return std::move(runs_); }

private:
    void DoShow(const std::string& bytes);
    void DoTJArray(const PsrOp& op);
    void AdvanceTm(double t);
    void NextLine() {
        // Steps from the start of the line, not from where the last string ended; with leading 12
        // the next line starts 12 text units lower.
        tlm_ = PsrMul(Translate(0, -gs_.leading), tlm_);
        tm_ = tlm_;
    }
    double Advance(const std::string& bytes, double* widthOut) const;

    TextProviders p_;
    std::vector<TGfxState> stack_;
    TGfxState gs_;
    PsrMatrix tm_;
    PsrMatrix tlm_;
    std::vector<PsrTextRun> runs_;
    // Counts show operators, not runs: the strings of one TJ share a number, and an operator that
    // shows nothing can still use one up.
    int32_t showCounter_ = 0;
    int64_t formWork_ = 0;
    std::vector<std::string> chain_;  // names of the forms being walked
};

void Extractor::RunProg(const std::vector<PsrOp>& program, const PsrMatrix& matrix, int32_t depth) {
    // A program starts from the default text state and gives its caller's
    // state back untouched: only the runs and counters carry on.
    TGfxState savedGs = std::move(gs_);
    const PsrMatrix savedTm = tm_;
    const PsrMatrix savedTlm = tlm_;
    // With the caller's stack set aside, a surplus Q in a form finds an empty stack and can't pop
    // the state of the program that drew it.
    std::vector<TGfxState> savedStack = std::move(stack_);
    gs_ = TGfxState{};
    gs_.ctm = matrix;
    tm_ = PsrIdentity();
    tlm_ = PsrIdentity();
    stack_.clear();

    for (const PsrOp& op : program) {
        const std::string& k = op.op;
        const size_t n = op.operands.size();
        if (k == "q") {
            stack_.push_back(gs_);
        } else if (k == "Q") {
            if (!stack_.empty()) {
                gs_ = std::move(stack_.back());
                stack_.pop_back();
            }
        } else if (k == "cm") {
            if (n != 6) continue;
            bool numbers = true;
            for (const PsrOperand& o : op.operands) numbers = numbers && o.kind == kPsrNumber;
            if (!numbers) continue;
            const PsrMatrix m{PsrNum(op, 0, 0), PsrNum(op, 1, 0), PsrNum(op, 2, 0),
                              PsrNum(op, 3, 0), PsrNum(op, 4, 0), PsrNum(op, 5, 0)};
            gs_.ctm = PsrMul(m, gs_.ctm);
        } else if (k == "BT") {
            tm_ = tlm_ = PsrIdentity();
        } else if (k == "Tf") {
            if (n != 2) continue;
            gs_.fontSize = PsrNum(op, 1, 0);
            // A first operand that is no name leaves the font as it was, though the size has
            // already changed.
            if (op.operands[0].kind == kPsrName) gs_.font = op.operands[0].str;
        } else if (k == "Tc") {
            gs_.charSpacing = PsrNum(op, 0, 0);
        } else if (k == "Tw") {
            gs_.wordSpacing = PsrNum(op, 0, 0);
        } else if (k == "Tz") {
            gs_.hScale = PsrNum(op, 0, 0) / 100.0;
        } else if (k == "TL") {
            gs_.leading = PsrNum(op, 0, 0);
        } else if (k == "Ts") {
            gs_.rise = PsrNum(op, 0, 0);
        } else if (k == "Td" || k == "TD") {
            if (n != 2) continue;
            const double ty = PsrNum(op, 1, 0);
            // 0 -12 TD sets the leading to 12, so a following T* goes down by the same step.
            if (k == "TD") gs_.leading = -ty;
            tlm_ = PsrMul(Translate(PsrNum(op, 0, 0), ty), tlm_);
            tm_ = tlm_;
        } else if (k == "Tm") {
            if (n != 6) continue;
            tlm_ = PsrMatrix{PsrNum(op, 0, 0), PsrNum(op, 1, 0), PsrNum(op, 2, 0),
                             PsrNum(op, 3, 0), PsrNum(op, 4, 0), PsrNum(op, 5, 0)};
            tm_ = tlm_;
        } else if (k == "T*") {
            NextLine();
        } else if (k == "Tj") {
            if (n < 1) continue;
            ++showCounter_;
            if (op.operands[0].kind == kPsrString) DoShow(op.operands[0].str);
        } else if (k == "TJ") {
            ++showCounter_;
            DoTJArray(op);
        } else if (k == "'") {
            ++showCounter_;
            NextLine();
            if (n > 0 && op.operands[n - 1].kind == kPsrString) DoShow(op.operands[n - 1].str);
        } else if (k == "\"") {
            ++showCounter_;
            // Word spacing comes first, then character spacing, then the string. Both are set
            // before the string is shown and stay in force after it.
            if (n == 3) {
                gs_.wordSpacing = PsrNum(op, 0, 0);
                gs_.charSpacing = PsrNum(op, 1, 0);
            }
            NextLine();
            if (n > 0 && op.operands[n - 1].kind == kPsrString) DoShow(op.operands[n - 1].str);
        } else if (k == "Do") {
            if (n < 1 || op.operands[0].kind != kPsrName) continue;
            if (depth >= kTextFormDepthLimit || !p_.lookupForm) continue;
            const std::string& name = op.operands[0].str;
            if (std::find(chain_.begin(), chain_.end(), name) != chain_.end()) {
                WorkReport::Cut(WorkReport::DrawnInsideItself("form", name));
                continue;
            }
            std::vector<PsrOp> form;
            double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
            if (!p_.lookupForm(name, form, a, b, c, d, e, f)) continue;
            const int64_t cost = ProgramCost(form);
            // The cost is charged before the form runs, and a form drawn again pays again. One
            // that would pass the budget is skipped uncharged, so a smaller one may still run.
            if (formWork_ + cost > kFormWorkBudget) {
                WorkReport::Cut(WorkReport::FormBudgetCut(kFormWorkBudget));
                continue;
            }
            formWork_ += cost;
            // The name is on the chain for the length of the call, so a form that reaches itself
            // is cut while plain repeated drawing isn't. The form's matrix acts first, then the
            // CTM at the Do.
            chain_.push_back(name);
            RunProg(form, PsrMul(PsrMatrix{a, b, c, d, e, f}, gs_.ctm), depth + 1);
            chain_.pop_back();
        }
    }

    gs_ = std::move(savedGs);
    tm_ = savedTm;
    tlm_ = savedTlm;
    stack_ = std::move(savedStack);
}

// (W * fontSize + B * Tc + S * Tw) * Th, with W from the provider or half
// an em per byte; spacing counts per byte, whatever the code length.
double Extractor::Advance(const std::string& bytes, double* widthOut) const {
    // Three bytes, one of them a blank, at half an em each are 1.5 em; at size 10 with Tc 1, Tw 2
    // and Th 0.5 that gives (15 + 3 + 2) * 0.5 = 10.
    const double w =
        p_.advanceInFont ? p_.advanceInFont(gs_.font, bytes) : static_cast<double>(bytes.size()) * 0.5;
    if (widthOut) *widthOut = w;
    double spaces = 0;
    for (char ch : bytes) spaces += ch == ' ' ? 1 : 0;
    return (w * gs_.fontSize + static_cast<double>(bytes.size()) * gs_.charSpacing +
            spaces * gs_.wordSpacing) *
           gs_.hScale;
}

void Extractor::DoShow(const std::string& bytes) {
    if (bytes.empty()) {
        AdvanceTm(Advance(bytes, nullptr));
        return;
    }
    PsrTextRun run;
    if (p_.decodeInFont) {
        run.text = p_.decodeInFont(gs_.font, bytes);
    } else if (p_.decodeBytes) {
        run.text = p_.decodeBytes(bytes);
    } else {
        run.text = WinAnsiDecode(bytes);
    }

    // Notes how many UTF-16 units each pair of bytes gives, such as 2 and 1 for the ligature fi
    // and an n. The counts are kept just when the joined pieces equal the text decoded in one go;
    // otherwise the pairs don't line up with it.
    if (p_.decodeInFont && bytes.size() % 2 == 0 && bytes.size() >= 4 && !run.text.empty()) {
        std::u16string joined;
        std::vector<uint16_t> counts;
        counts.reserve(bytes.size() / 2);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const std::u16string piece = p_.decodeInFont(gs_.font, bytes.substr(i, 2));
            counts.push_back(static_cast<uint16_t>(piece.size() > 0xFFFF ? 0xFFFF : piece.size()));
            joined += piece;
        }
        if (joined == run.text) run.codeUnits = std::move(counts);
    }

    const PsrMatrix& m = gs_.ctm;
    // A rise lifts the run off the line in text space, as it is drawn.
    const double tx = tm_.e + tm_.c * gs_.rise, ty = tm_.f + tm_.d * gs_.rise;
    run.x = m.a * tx + m.c * ty + m.e;
    run.y = m.b * tx + m.d * ty + m.f;
    // The axes of the text matrix taken through the CTM without its translation, so these are
    // directions. They aren't normalised: their length is the scale that size and xEnd use.
    run.dirX = tm_.a * m.a + tm_.b * m.c;
    run.dirY = tm_.a * m.b + tm_.b * m.d;
    run.upX = tm_.c * m.a + tm_.d * m.c;
    run.upY = tm_.c * m.b + tm_.d * m.d;
    run.fontSize = gs_.fontSize;
    // Font size 12 with an up vector of length 2 gives 24. The absolute value is there because a
    // negative font size mirrors the text but doesn't change its height.
    run.size = std::fabs(gs_.fontSize) * std::hypot(run.upX, run.upY);
    if (run.size == 0) run.size = std::fabs(gs_.fontSize);
    run.font = gs_.font;
    run.raw = bytes;
    run.advance = Advance(bytes, nullptr);

    const size_t units = run.text.size();
    // Positions can be measured code by code just when codes and units pair up: 3 units from 6
    // bytes are taken as two-byte codes, 3 from 3 as one-byte codes. Otherwise this stays 0 and
    // the advance is spread evenly.
    size_t perCode = 0;
    if (units > 0 && bytes.size() == 2 * units)
        perCode = 2;
    else if (units > 0 && bytes.size() == units)
        perCode = 1;
    // One entry more than there are units, so the last one marks the end of the last character.
    run.charPos.assign(units + 1, 0.0);
    if (perCode != 0 && p_.advanceInFont) {
        for (size_t i = 0; i < units; ++i) {
            const std::string code = bytes.substr(i * perCode, perCode);
            const double w = p_.advanceInFont(gs_.font, code);
            const double s = (perCode == 1 && code[0] == ' ') ? gs_.wordSpacing : 0.0;
            run.charPos[i + 1] = run.charPos[i] + (w * gs_.fontSize + gs_.charSpacing + s) * gs_.hScale;
        }
    } else if (units > 0) {
        // An advance of 30 over 3 units gives 0, 10, 20, 30.
        for (size_t i = 0; i <= units; ++i)
            run.charPos[i] = static_cast<double>(i) * run.advance / static_cast<double>(units);
    }

    run.xEnd = run.x + run.advance * std::hypot(run.dirX, run.dirY);
    run.showIndex = showCounter_;
    run.charSpacing = gs_.charSpacing * gs_.hScale;
    const double move = run.advance;
    runs_.push_back(std::move(run));
    AdvanceTm(move);
}

void Extractor::DoTJArray(const PsrOp& op) {
    if (op.operands.size() != 1 || op.operands[0].kind != kPsrArray) return;
    for (const PsrOperand& item : op.operands[0].items) {
        if (item.kind == kPsrString) {
            DoShow(item.str);
        } else if (item.kind == kPsrNumber) {
            // The number is in thousandths of an em and is subtracted: at size 12 and normal
            // scaling, -250 moves 3 units on and 250 moves 3 back.
            AdvanceTm(-item.num / 1000.0 * gs_.fontSize * gs_.hScale);
        }
    }
}

void Extractor::AdvanceTm(double t) {
    if (p_.isVertical && p_.isVertical(gs_.font)) {
        // In vertical writing the advance goes down the column. The shift goes in front of the
        // text matrix, so a scaled or turned matrix scales or turns it too.
        tm_ = PsrMul(Translate(0, -t), tm_);
    } else {
        tm_ = PsrMul(Translate(t, 0), tm_);
    }
}

}  // namespace

std::vector<PsrTextRun> ExtractRuns(const std::vector<PsrOp>& program, const TextProviders& providers) {
    Extractor extractor(providers);
    extractor.RunProg(program, PsrIdentity(), 0);
    return extractor.Take();
}

std::vector<PsrTextRun> ExtractRuns(const std::vector<PsrOp>& program, const DecodeBytesFn& decodeBytes,
                                    const DecodeInFontFn& decodeInFont, const AdvanceInFontFn& advanceInFont,
                                    const IsVerticalFn& isVertical, const LookupFormFn& lookupForm) {
    // The providers are filled by position, so their order here must follow the fields of
    // TextProviders.
    return ExtractRuns(program,
                       TextProviders{decodeBytes, decodeInFont, advanceInFont, isVertical, lookupForm});
}

}  // namespace zorva
