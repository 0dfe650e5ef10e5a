/*
 * Walks a page's content operators and reports them to a host through a table of optional
 * callbacks. The entry point first hands over the page's images, then parses the content and runs
 * a walker over it, which keeps its own graphics and text state so that points, text widths and
 * positions can be worked out. A Do operator resolves a form by name and walks its program with a
 * new walker one level deeper. The nested walkers share one cache, which holds parsed forms, the
 * names of the forms being drawn, the work spent so far and the template font decoder.
 */
#include "content/content_walk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "content/imported_fonts.h"
#include "content/page_import_sources.h"
#include "content/page_text_area.h"
#include "content/shown_text_decode.h"
#include "content/template_forms.h"
#include "content/tounicode_map.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page_content_bytes.h"
#include "document/work_report.h"
#include "images/page_render_seam.h"
#include "import/object_importer.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

using Matrix6 = std::array<double, 6>;

constexpr Matrix6 kIdentity{1, 0, 0, 1, 0, 0};
// Upper limit on form work in one walk, counted in operators plus array items. It is shared
// through the cache, so forms that draw many other forms can't multiply the work without bound.
constexpr int64_t kFormWorkBudget = 2'000'000;

// M applied first, then N.
Matrix6 Mul(const Matrix6& m, const Matrix6& n) {
    // The order of the arguments matters. Moving by 10 and then scaling by 2 gives e = 10 * 2 =
    // 20; with the arguments swapped, e would be 10.
    return {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],        m[2] * n[0] + m[3] * n[2],
            m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

// The record of a font the walk cannot describe otherwise.
const FntPub& DefaultFntPub() {
    // Built once on first use and kept for the life of the program, so a graphics state may hold
    // its address without owning it.
    static const FntPub record = [] {
        FntPub r = EmptyFntPub();
        r.unitsPerEm = 1000;
        r.ascent = 750;
        r.descent = -250;
        r.capHeight = 700;
        for (uint16_t& w : r.widths) w = 500;
        r.widths[32] = 250;
        return r;
    }();
    return record;
}

int32_t ClampedLength(size_t n) {
    return static_cast<int32_t>(
        std::min<size_t>(n, static_cast<size_t>(std::numeric_limits<int32_t>::max())));
}

// The part of the state that q saves and Q restores, copied as a whole. The text matrices are kept
// outside it, so q and Q leave them alone. The record pointer is not owned here.
struct ParseGS {
    Matrix6 ctm = kIdentity;
    std::string font;
    double fontSize = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    double hScale = 100;  // percent
    double rise = 0;
    double leading = 0;
    const FntPub* record = nullptr;
    int32_t docFontIdx = -1;
};

// What is looked up once for an imported font: how many bytes make a code, what text a code stands
// for, and the code widths in thousandths of the font size, with dw for codes the width map lacks.
struct ImpFontInfo {
    bool hasToUnicode = false;
    int32_t codeBytes = 1;
    ToUnicodeMap map;
    int32_t dw = 1000;
    const CidWidthMap* widths = nullptr;
};

// Runs one program. A form inside it gets a walker of its own with fresh state, so nothing the
// form sets can leak back; the cache is the part they share.
class Walker {
public:
    Walker(TRuzuvAduDoc& doc, int32_t page, const WalkInterface& t, void* user, int32_t depth,
           FormProgCache& cache)
        : doc_(doc), page_(page), t_(t), user_(user), depth_(depth), cache_(cache) {}

    void Run(const std::vector<PsrOp>& program, const Matrix6& ctm);

private:
    std::pair<double, double> Map(double x, double y) const {
        const Matrix6& m = gs_.ctm;
        return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
    }
    // Steps from the start of the current line, not from where the text ended, and in the line
    // matrix's own scale: a leading of 12 under a matrix that scales by 2 moves down by 24.
    void NextLine() {
        tlm_ = Mul(Matrix6{1, 0, 0, 1, 0, -gs_.leading}, tlm_);
        tm_ = tlm_;
    }
    void Rectangle(const PsrOp& op);
    void SelectFont(const PsrOp& op);
    void Show(const std::vector<std::pair<const std::string*, double>>& strings, double trailing);
    const ImpFontInfo& FontInfo(const std::string& name);
    void Form(const PsrOp& op);

    TRuzuvAduDoc& doc_;
    int32_t page_;
    const WalkInterface& t_;
    void* user_;
    int32_t depth_;
    FormProgCache& cache_;
    ParseGS gs_;
    std::vector<ParseGS> stack_;
    Matrix6 tm_ = kIdentity;
    Matrix6 tlm_ = kIdentity;
    // Owns the records built for the document's fonts. Saved states may still point at an older
    // record after another Tf, so records stay until the walker ends; held by pointer, they keep
    // their address when the vector grows.
    std::vector<std::unique_ptr<FntPub>> built_;
    // A node-based map, so references handed out by FontInfo stay valid when more fonts are added.
    std::map<std::string, ImpFontInfo> impFonts_;
};

void Walker::Rectangle(const PsrOp& op) {
    const double x = PsrNum(op, 0, 0), y = PsrNum(op, 1, 0), w = PsrNum(op, 2, 0), h = PsrNum(op, 3, 0);
    const Matrix6& m = gs_.ctm;
    // Without rotation or skew the rectangle stays parallel to the axes and can be reported as
    // such. The size keeps its sign: a height of 20 under a vertical scale of -1 is reported as
    // -20.
    if (m[1] == 0 && m[2] == 0) {
        if (!t_.rectangle) return;
        const auto [px, py] = Map(x, y);
        t_.rectangle(user_, nullptr, px, py, w * m[0], h * m[3]);
        return;
    }
    // Rotated or skewed, a rectangle has no width and height along the
    // page axes: the host gets its four mapped corners as a closed path.
    const std::pair<double, double> corners[4] = {Map(x, y), Map(x + w, y), Map(x + w, y + h), Map(x, y + h)};
    if (t_.moveTo) t_.moveTo(user_, nullptr, corners[0].first, corners[0].second);
    for (int i = 1; i < 4; ++i)
        if (t_.lineTo) t_.lineTo(user_, nullptr, corners[i].first, corners[i].second);
    if (t_.closePath) t_.closePath(user_, nullptr, 0);
}

// The caller must have checked that there are two operands and that the first is a name. The
// document's own fonts are tried first, then those of the imported page, then the default record,
// so gs_.record is not null afterwards.
void Walker::SelectFont(const PsrOp& op) {
    gs_.font = op.operands[0].str;
    gs_.fontSize = PsrNum(op, 1, 0);
    gs_.docFontIdx = FindFontIdxByAlias(doc_, gs_.font);
    const FntPub* record = nullptr;
    if (gs_.docFontIdx >= 0) {
        if (std::unique_ptr<FntPub> fresh = doc_.Part<DocFonts>().BuildFntPub(gs_.docFontIdx)) {
            record = fresh.get();
            built_.push_back(std::move(fresh));
        }
    } else {
        record = BuildImportFntPubH(doc_, page_, gs_.font);
    }
    if (!record) record = &DefaultFntPub();
    gs_.record = record;
    if (!t_.font) return;
    int32_t style = 0;
    // One integer carries both style bits: 700 goes in from bit 20 upwards and 1 into the lowest
    // bit. 700 << 20 is 734003200, which still fits an int32_t.
    if (record->style & 1u) style += 700 << 20;
    if (record->style & 2u) style += 1;
    t_.font(user_, nullptr, record->isTrueType ? 1 : 3, record->hasTTProgram ? -1 : 0, record->fontName,
            style, gs_.fontSize, record);
}

// The entry is stored even when the font has no ToUnicode map, so a font without one is not looked
// up again at each string.
const ImpFontInfo& Walker::FontInfo(const std::string& name) {
    auto it = impFonts_.find(name);
    if (it != impFonts_.end()) return it->second;
    ImpFontInfo info;
    std::string text;
    if (GetImportPageFontToUniH(doc_, page_, name, text, info.codeBytes)) {
        info.hasToUnicode = true;
        info.map = ParseToUnicodeMapH(text);
    }
    std::string scratch;
    (void)GetImportCidMetricsH(doc_, page_, name, info.dw, info.widths, scratch);
    return impFonts_.emplace(name, std::move(info)).first->second;
}

// Shows the strings of one operator as a single call to the host. Each string comes with the TJ
// adjustment that stands before it; trailing is the adjustment after the last one. For each string
// the text is decoded and its width measured, then the sum moves the text matrix.
void Walker::Show(const std::vector<std::pair<const std::string*, double>>& strings, double trailing) {
    const double th = gs_.hScale / 100.0;
    const double tfs = gs_.fontSize;
    const double tc = gs_.charSpacing;
    const double tw = gs_.wordSpacing;
    std::vector<std::u16string> texts;
    // The wide records below point into these strings. A short string keeps its characters inside
    // the object itself, so a reallocation would move them and leave earlier records dangling; the
    // reserve rules that out.
    texts.reserve(strings.size());
    std::vector<WalkTextRecordA> recA(strings.size());
    std::vector<WalkTextRecordW> recW(strings.size());
    double total = 0;
    for (size_t i = 0; i < strings.size(); ++i) {
        const std::string& s = *strings[i].first;
        const double p = strings[i].second;
        std::u16string text;
        const ImpFontInfo* info = nullptr;
        // Created at the first shown string and kept in the cache, so forms walked from here use
        // the same decoder.
        if (!cache_.templateFonts) cache_.templateFonts = std::make_shared<TemplateFontDecoder>(doc_, page_);
        if (cache_.templateFonts->Decode(gs_.font, s, text)) {
            // A font of an imported template, read as the import file's own.
        } else if (gs_.docFontIdx >= 0) {
            text = DecodeGIDString(doc_, gs_.font, s, page_);
        } else {
            info = &FontInfo(gs_.font);
            const auto k = static_cast<size_t>(info->codeBytes);
            // Codes are read high byte first: with two bytes per code, 01 02 is code 258.
            // Left-over bytes too few for a code are dropped. A code missing from the map falls
            // back to the font's own decoding if it is a single byte of at least 32, and otherwise
            // adds no text.
            if (info->hasToUnicode && k > 0 && !info->map.empty()) {
                for (size_t pos = 0; pos + k <= s.size(); pos += k) {
                    uint32_t code = 0;
                    for (size_t b = 0; b < k; ++b) code = (code << 8) | static_cast<uint8_t>(s[pos + b]);
                    if (auto hit = info->map.find(code); hit != info->map.end()) {
                        text += hit->second;
                    } else if (k == 1 && code >= 32) {
                        text += DecodeGIDString(doc_, gs_.font, s.substr(pos, 1), page_);
                    }
                }
            } else {
                text = DecodeGIDString(doc_, gs_.font, s, page_);
            }
        }
        const double units = static_cast<double>(text.size());
        double w = 0;
        // The sources of the width are tried in the same order as those of the text. The decoder
        // exists by now, because the decoding above has created it.
        if (double em = 0; cache_.templateFonts->Advance(gs_.font, s, em)) {
            w = em * tfs + units * tc;
        } else if (gs_.docFontIdx >= 0) {
            w = AdvanceEmForAliasH(doc_, gs_.font, s) * tfs + units * tc;
        } else if (info && info->hasToUnicode && info->codeBytes == 2) {
            // Widths are in thousandths of the font size. Two codes, one listed at 500 and one
            // taking a dw of 1000, sum to 1500, which at size 12 is 18.
            double sum = 0;
            for (size_t pos = 0; pos + 1 < s.size(); pos += 2) {
                const uint32_t code = (static_cast<uint8_t>(s[pos]) << 8) | static_cast<uint8_t>(s[pos + 1]);
                int32_t cw = info->dw;
                if (info->widths) {
                    if (auto hit = info->widths->find(code); hit != info->widths->end()) cw = hit->second;
                }
                sum += cw;
            }
            w = sum / 1000.0 * tfs + units * tc;
        } else if (gs_.record && gs_.record->unitsPerEm > 0) {
            // Here each byte is one code, and its width is in the record's own units: two bytes of
            // 500 at 1000 units per em and size 10 make 10.
            double sum = 0;
            for (char ch : s) sum += gs_.record->widths[static_cast<uint8_t>(ch)];
            w = sum / gs_.record->unitsPerEm * tfs + units * tc;
        } else {
            w = static_cast<double>(s.size()) * 0.5 * tfs + units * tc;
        }
        // Word spacing belongs to the single-byte code 32. In a CID font a byte of that value may
        // be half of a longer code, so such fonts are left out.
        if (tw != 0 && (!gs_.record || !gs_.record->isCID))
            w += tw * static_cast<double>(std::count(s.begin(), s.end(), ' '));

        texts.push_back(std::move(text));
        // Keeps the sign of the TJ number, where a positive value pulls the text back. With 200 at
        // size 10 and 100 percent scale the advance is 2, and the total below shrinks by 2.
        const float advance = static_cast<float>(p * tfs * th / 1000.0);
        recA[i] = WalkTextRecordA{advance, 0, s.data(), ClampedLength(s.size()), 0.0f};
        recW[i] = WalkTextRecordW{advance, 0, reinterpret_cast<const uint16_t*>(texts.back().data()),
                                  ClampedLength(texts.back().size()), static_cast<float>(w * th)};
        total += (-p / 1000.0 * tfs + w) * th;
    }
    if (!strings.empty()) {
        const int32_t n = ClampedLength(strings.size());
        // The host gets a copy of the matrix, renewed before the second call, so a write by one
        // callback reaches neither the other callback nor tm_.
        Matrix6 copy = tm_;
        if (t_.showTextW) t_.showTextW(user_, recA.data(), copy.data(), recW.data(), n, -1, total);
        copy = tm_;
        if (t_.showTextA) t_.showTextA(user_, nullptr, copy.data(), recA.data(), n, total);
        // Done after the callbacks, which are told where the text starts. The move follows the
        // text's own x axis: a total of 19 under a matrix with a = 2 adds 38 to e.
        tm_[4] += total * tm_[0];
        tm_[5] += total * tm_[1];
    }
    // Applies even when no string was shown: a TJ array holding just -500 at size 10 moves the
    // position forward by 5.
    if (trailing != 0) {
        const double move = -trailing / 1000.0 * tfs * th;
        tm_[4] += move * tm_[0];
        tm_[5] += move * tm_[1];
    }
}

void Walker::Form(const PsrOp& op) {
    if (depth_ >= kWalkFormDepthLimit || op.operands.empty() || op.operands[0].kind != kPsrName) return;
    const std::string& name = op.operands[0].str;
    // The chain lists the forms being drawn right now. A form that reaches itself, directly or
    // through others, is reported and skipped; drawing the same form twice in a row is fine, as
    // its name is taken off when it ends.
    if (std::find(cache_.chain.begin(), cache_.chain.end(), name) != cache_.chain.end()) {
        WorkReport::Cut(WorkReport::DrawnInsideItself("form", name));
        return;
    }
    std::vector<PsrOp> program;
    Matrix6 matrix = kIdentity;
    if (!ResolveDoFormProg(doc_, page_, cache_, name, program, matrix)) return;
    // One for each operator plus one for each array item, so a TJ with five items costs 6. Long
    // arrays would otherwise slip past the budget.
    int64_t cost = 0;
    for (const PsrOp& inner : program) {
        cost += 1;
        for (const PsrOperand& operand : inner.operands) cost += static_cast<int64_t>(operand.items.size());
    }
    // Checked before the cost is added, so a refused form uses up nothing and a smaller one later
    // may still be walked. What is spent is not given back when a form ends: drawing a form twice
    // costs twice.
    if (cache_.formWork + cost > kFormWorkBudget) {
        WorkReport::Cut(WorkReport::FormBudgetCut(kFormWorkBudget));
        return;
    }
    cache_.formWork += cost;
    if (t_.saveState) t_.saveState(user_);
    if (matrix != kIdentity && t_.matrix) t_.matrix(user_, nullptr, matrix.data());
    cache_.chain.push_back(name);
    // The inner walk starts from the identity, so points are reported in the form's space and the
    // form's matrix reaches the host through the matrix callback alone. The program is this call's
    // own copy, so forms cached meanwhile can't disturb it.
    DispatchContentWalk(doc_, page_, t_, user_, program, kIdentity, depth_ + 1, &cache_);
    cache_.chain.pop_back();
    if (t_.restoreState) t_.restoreState(user_);
}

// Each operator updates the walker's state whether or not the host has set the matching callback,
// because later positions and widths depend on it. Operators not listed are ignored.
void Walker::Run(const std::vector<PsrOp>& program, const Matrix6& ctm) {
    gs_.ctm = ctm;
    for (const PsrOp& op : program) {
        const std::string& k = op.op;
        const size_t n = op.operands.size();
        auto num = [&op](int i) { return PsrNum(op, i, 0); };
        if (k == "q") {
            stack_.push_back(gs_);
            if (t_.saveState) t_.saveState(user_);
        } else if (k == "Q") {
            if (!stack_.empty()) {
                gs_ = std::move(stack_.back());
                stack_.pop_back();
            }
            if (t_.restoreState) t_.restoreState(user_);
        } else if (k == "m" || k == "l") {
            const auto [x, y] = Map(num(0), num(1));
            auto* slot = k == "m" ? t_.moveTo : t_.lineTo;
            if (slot) slot(user_, nullptr, x, y);
        } else if (k == "re") {
            Rectangle(op);
        } else if (k == "c") {
            if (!t_.curveC) continue;
            const auto [x1, y1] = Map(num(0), num(1));
            const auto [x2, y2] = Map(num(2), num(3));
            const auto [x3, y3] = Map(num(4), num(5));
            t_.curveC(user_, nullptr, x1, y1, x2, y2, x3, y3);
        } else if (k == "v" || k == "y") {
            auto* slot = k == "v" ? t_.curveV : t_.curveY;
            if (!slot) continue;
            const auto [x1, y1] = Map(num(0), num(1));
            const auto [x2, y2] = Map(num(2), num(3));
            slot(user_, nullptr, x1, y1, x2, y2);
        } else if (k == "h") {
            if (t_.closePath) t_.closePath(user_, nullptr, 0);
        } else if (k == "w") {
            if (t_.lineWidth) t_.lineWidth(user_, nullptr, num(0));
        } else if (k == "cm") {
            // The host receives the operands as written, not the combined matrix. The new matrix
            // goes in front, so the latest one applies first: a scale by 2 followed by a move of
            // 10 puts the origin at x = 20.
            const Matrix6 m{num(0), num(1), num(2), num(3), num(4), num(5)};
            if (t_.matrix) t_.matrix(user_, nullptr, m.data());
            gs_.ctm = Mul(m, gs_.ctm);
        } else if (k == "BT") {
            tm_ = tlm_ = kIdentity;
        } else if (k == "Tm") {
            tlm_ = Matrix6{num(0), num(1), num(2), num(3), num(4), num(5)};
            tm_ = tlm_;
        } else if (k == "Td" || k == "TD") {
            // The leading is the downward step, hence the sign: "0 -14 TD" sets it to 14, and a
            // later T* moves down by another 14.
            if (k == "TD") gs_.leading = -num(1);
            tlm_ = Mul(Matrix6{1, 0, 0, 1, num(0), num(1)}, tlm_);
            tm_ = tlm_;
        } else if (k == "TL") {
            gs_.leading = num(0);
        } else if (k == "T*") {
            NextLine();
        } else if (k == "W" || k == "W*") {
            if (t_.clip) t_.clip(user_, nullptr, k == "W*" ? -1 : 0, 0);
        } else if (k == "Tf") {
            if (n >= 2 && op.operands[0].kind == kPsrName) SelectFont(op);
        } else if (k == "Tc") {
            gs_.charSpacing = num(0);
            if (t_.charSpacing) t_.charSpacing(user_, nullptr, gs_.charSpacing);
        } else if (k == "Tw") {
            gs_.wordSpacing = num(0);
            if (t_.wordSpacing) t_.wordSpacing(user_, nullptr, gs_.wordSpacing);
        } else if (k == "Tz") {
            gs_.hScale = num(0);
            if (t_.textScale) t_.textScale(user_, nullptr, gs_.hScale);
        } else if (k == "Ts") {
            gs_.rise = num(0);
        } else if (k == "Tj") {
            if (n >= 1 && op.operands[0].kind == kPsrString) Show({{&op.operands[0].str, 0.0}}, 0);
        } else if (k == "'") {
            NextLine();
            if (n >= 1 && op.operands[0].kind == kPsrString) Show({{&op.operands[0].str, 0.0}}, 0);
        } else if (k == "\"") {
            // With three operands the first two are word and character spacing and the string is
            // the third. With fewer, the spacings stay as they are and the first operand is tried
            // as the string.
            size_t shown = 0;
            if (n >= 3) {
                gs_.wordSpacing = num(0);
                gs_.charSpacing = num(1);
                if (t_.wordSpacing) t_.wordSpacing(user_, nullptr, gs_.wordSpacing);
                if (t_.charSpacing) t_.charSpacing(user_, nullptr, gs_.charSpacing);
                shown = 2;
            }
            NextLine();
            if (n > shown && op.operands[shown].kind == kPsrString) Show({{&op.operands[shown].str, 0.0}}, 0);
        } else if (k == "TJ") {
            if (n < 1 || op.operands[0].kind != kPsrArray) continue;
            std::vector<std::pair<const std::string*, double>> strings;
            // Collects the numbers met since the last string. For [(A) 100 20 (B) -50] the pairs
            // are A with 0 and B with 120, and -50 is left as the trailing move.
            double pending = 0;
            for (const PsrOperand& item : op.operands[0].items) {
                if (item.kind == kPsrNumber) {
                    pending += item.num;
                } else if (item.kind == kPsrString) {
                    strings.emplace_back(&item.str, pending);
                    pending = 0;
                }
            }
            Show(strings, pending);
        } else if (k == "BDC" || k == "BMC") {
            if (t_.beginMarked) t_.beginMarked(user_, k == "BDC" ? 0 : 1, nullptr, nullptr, nullptr, nullptr);
        } else if (k == "EMC") {
            if (t_.endMarked) t_.endMarked(user_, nullptr, 0);
        } else if (k == "Do") {
            Form(op);
        }
    }
}

}  // namespace

// Finds a form by name and returns its parsed program and matrix. The sources are tried in order
// until one gives content: the cache, the document's templates, the forms nested in those met
// before, then the forms of the imported page. On false the program is empty and the matrix is the
// identity.
bool ResolveDoFormProg(TRuzuvAduDoc& doc, int32_t pageIndex, FormProgCache& cache, const std::string& name,
                       std::vector<PsrOp>& program, std::array<double, 6>& matrix) {
    program.clear();
    matrix = kIdentity;
    if (name.empty()) return false;
    // The name alone is the key, so the first form found for a name answers it for the rest of the
    // walk. Failed searches are not stored.
    if (auto it = cache.forms.find(name); it != cache.forms.end()) {
        program = it->second.program;
        matrix = it->second.matrix;
        return true;
    }
    std::string content;
    GraphicsResources& graphics = doc.Part<GraphicsResources>();
    const int32_t templates = graphics.RenderTemplateCountH();
    for (int32_t i = 0; i < templates; ++i) {
        std::string alias, text;
        std::array<double, 4> bbox{};
        std::array<double, 6> m{};
        int32_t sourcePage = -1;
        const bool found = graphics.GetRenderTemplateH(i, alias, text, bbox, m, sourcePage);
        if (alias != name) continue;
        if (found && sourcePage == -1) {
            content = std::move(text);
            matrix = m;
        } else {
            // An imported template: its form in the pool, whose own forms
            // answer the Do operators inside it.
            ImportedTemplateForm form;
            if (ReadImportedTemplate(doc, i, form, content)) {
                matrix = form.matrix;
                const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
                if (IPtr<IPdfDict> xobjects = ctx.DRKeyDict(form.resources, "XObject"))
                    for (int32_t x = 0; x < xobjects->Count(); ++x)
                        cache.nested.emplace(xobjects->KeyAt(x), xobjects->ValAt(x));
            }
        }
        // A template that has the right name but no content doesn't end the search.
        if (!content.empty()) break;
    }
    if (content.empty()) {
        if (auto it = cache.nested.find(name); it != cache.nested.end()) {
            const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
            IPtr<IPdfStreamObj> stream = ctx.DRStream(it->second);
            // Images are XObjects too and sit under the same resource key, so the subtype decides;
            // they yield no program.
            if (stream && PdfGetName(ctx.DRKey(stream, "Subtype")) == "Form") {
                content = DecodedStream(ctx, stream);
                if (IPtr<IPdfArray> a = ctx.DRArr(ctx.DRKey(stream, "Matrix")); a && a->Count() >= 6)
                    for (int32_t j = 0; j < 6; ++j) {
                        // A value that is not finite becomes 0, so that it can't spread through
                        // the matrix products.
                        const double v = PdfGetReal(ctx.DR(a->Items(j)), 0);
                        matrix[static_cast<size_t>(j)] = std::isfinite(v) ? v : 0;
                    }
                // Its own forms answer the names inside it, the first of a
                // name kept.
                if (IPtr<IPdfDict> xobjects = ctx.DRKeyDict(ctx.DRKeyDict(stream, "Resources"), "XObject"))
                    for (int32_t x = 0; x < xobjects->Count(); ++x)
                        cache.nested.emplace(xobjects->KeyAt(x), xobjects->ValAt(x));
            }
        }
    }
    if (content.empty()) {
        for (int32_t key : ImportSourceKeysOfPage(doc, pageIndex)) {
            // Among the page's import sources, the one with the page's own key is the only one
            // searched for forms.
            if (key != SeamDocPageKey(pageIndex)) continue;
            const int32_t count = render_seam::GetImportPageFormCountH(doc, key);
            for (int32_t i = 0; i < count && content.empty(); ++i) {
                PageForm form;
                if (!render_seam::GetImportPageFormH(doc, key, i, form)) continue;
                if (form.name != name || form.content.empty()) continue;
                content = std::move(form.content);
                matrix = form.matrix;
            }
        }
    }
    if (content.empty()) {
        // An earlier source may have set the matrix without yielding content, so it is put back
        // before failing.
        matrix = kIdentity;
        return false;
    }
    FormProgram& entry = cache.forms[name];
    entry.program = PsrContentParser(content).Parse();
    entry.matrix = matrix;
    program = entry.program;
    return true;
}

// A null cache marks the outermost walk, which then uses a cache that lives for this call. A
// nested walk must pass the cache it was given, or the budget and the check for forms inside
// themselves would start afresh.
void DispatchContentWalk(TRuzuvAduDoc& doc, int32_t pageIndex, const WalkInterface& table, void* userData,
                         const std::vector<PsrOp>& program, const std::array<double, 6>& ctm, int32_t depth,
                         FormProgCache* cache) {
    FormProgCache own;
    Walker walker(doc, pageIndex, table, userData, depth, cache ? *cache : own);
    walker.Run(program, ctm);
}

// Images come first, taken from the page's import sources rather than at their Do operators, so
// their order says nothing about where they are painted. False means there is no such page or its
// bytes could not be read, and no callback has run.
bool ParseContent(TRuzuvAduDoc& doc, const WalkInterface& table, void* userData) {
    // A negative current page is read as page 0; the check below then also catches a document
    // without pages.
    const int32_t page = std::max(doc.content.currentPage, 0);
    if (static_cast<size_t>(page) >= doc.content.pages.size()) return false;
    std::string content;
    if (!GetPageContentBytes(doc, page, content)) return false;
    const std::vector<PsrOp> program = PsrContentParser(content).Parse();

    if (table.image) {
        bool stop = false;
        for (int32_t key : ImportSourceKeysOfPage(doc, page)) {
            const int32_t count = render_seam::GetImportPageImageCountH(doc, key);
            for (int32_t i = 0; i < count && !stop; ++i) {
                PageImage image;
                uint32_t objNum = 0;
                if (!render_seam::GetImportPageImageH(doc, key, i, image, objNum)) continue;
                if (image.pixels.empty() || image.width < 1 || image.height < 1 || image.components < 1)
                    continue;
                const int64_t row = static_cast<int64_t>(image.width) * image.components;
                // The record holds sizes as int32_t, so an image too large for them is skipped
                // instead of cut short. The row length is computed in 64 bits for this test: a
                // width of 1000000000 with 4 components would overflow 32.
                if (image.pixels.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
                    row > std::numeric_limits<int32_t>::max() || image.components > 32)
                    continue;
                WalkImage record{};
                // Points into the local image, which is gone after this turn of the loop, so a
                // host that wants the pixels later must copy them.
                record.buffer = reinterpret_cast<const uint8_t*>(image.pixels.data());
                record.bufSize = static_cast<int32_t>(image.pixels.size());
                record.bitsPerPixel = image.components * 8;
                record.components = image.components;
                record.width = image.width;
                record.height = image.height;
                record.scanLineLength = static_cast<int32_t>(row);
                if (objNum != 0) {
                    record.imageID = objNum;
                } else {
                    uint64_t hash = 0;
                    for (char ch : image.name) hash = hash * 131 + static_cast<uint8_t>(ch);
                    // Images without an object number get an id from their name, the same on each
                    // run. Setting the lowest bit keeps it from being 0, even for an empty name.
                    record.imageID = hash | 1;
                }
                // A negative answer ends the delivery of images from this and the remaining
                // sources; the content walk below still runs.
                if (table.image(userData, &record) < 0) stop = true;
            }
            if (stop) break;
        }
    }

    DispatchContentWalk(doc, page, table, userData, program, kIdentity, 0, nullptr);
    return true;
}

}  // namespace zorva
