#include "render/page_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "foundation/number_text.h"
#include "reader/psr_content.h"
#include "render/render_clip.h"
#include "render/render_colour.h"
#include "render/render_compose.h"
#include "render/render_gstate.h"
#include "render/render_path.h"
#include "render/render_stroke.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace zorva {

namespace {

// Different saved states beyond this are counted, not kept, so a run of q's
// costs no memory; their Q's are matched against the count first.
constexpr size_t kMaxSavedStates = 100000;
constexpr int32_t kMaxGroupDepth = 3;
// Operators parsed at a time when content is run as it is parsed.
constexpr size_t kStreamPiece = 1024;

// A line cap or join: 1 and 2 as named, every other value the default 0.
int32_t CapOrJoin(double v) { return (v == 1 || v == 2) ? static_cast<int32_t>(v) : 0; }

enum class Op {
    kNone,
    kq,
    kQ,
    kcm,
    kw,
    kJ,
    kj,
    kM,
    kd,
    kri,
    ki,
    kgs,
    kg,
    kG,
    krg,
    kRG,
    kk,
    kK,
    kcs,
    kCS,
    ksc,
    kscn,
    kSC,
    kSCN,
    km,
    kl,
    kc,
    kv,
    ky,
    kh,
    kre,
    kW,
    kWstar,
    kf,
    kF,
    kfstar,
    kS,
    ks,
    kB,
    kBstar,
    kb,
    kbstar,
    kn,
    ksh,
    kDo,
    kInlineImage,
    kBT,
    kET,
    kTc,
    kTw,
    kTz,
    kTL,
    kTf,
    kTr,
    kTs,
    kTd,
    kTD,
    kTm,
    kTstar,
    kTj,
    kTJ,
    kQuote,
    kDQuote,
};

// Keywords are one to three bytes (and the parser's inline image): a switch
// on the bytes finds one without hashing or allocating.
Op Lookup(const std::string& name) {
    const size_t n = name.size();
    if (n == 0 || n > 3) return name == "INLINE_IMAGE" ? Op::kInlineImage : Op::kNone;
    const char a = name[0];
    const char b = n > 1 ? name[1] : '\0';
    const char c = n > 2 ? name[2] : '\0';
    if (n == 1) {
        switch (a) {
            case 'q':
                return Op::kq;
            case 'Q':
                return Op::kQ;
            case 'w':
                return Op::kw;
            case 'J':
                return Op::kJ;
            case 'j':
                return Op::kj;
            case 'M':
                return Op::kM;
            case 'd':
                return Op::kd;
            case 'i':
                return Op::ki;
            case 'g':
                return Op::kg;
            case 'G':
                return Op::kG;
            case 'k':
                return Op::kk;
            case 'K':
                return Op::kK;
            case 'm':
                return Op::km;
            case 'l':
                return Op::kl;
            case 'c':
                return Op::kc;
            case 'v':
                return Op::kv;
            case 'y':
                return Op::ky;
            case 'h':
                return Op::kh;
            case 'W':
                return Op::kW;
            case 'f':
                return Op::kf;
            case 'F':
                return Op::kF;
            case 'S':
                return Op::kS;
            case 's':
                return Op::ks;
            case 'B':
                return Op::kB;
            case 'b':
                return Op::kb;
            case 'n':
                return Op::kn;
            case '\'':
                return Op::kQuote;
            case '"':
                return Op::kDQuote;
            default:
                return Op::kNone;
        }
    }
    if (n == 3)
        return a == 's' && b == 'c' && c == 'n'   ? Op::kscn
               : a == 'S' && b == 'C' && c == 'N' ? Op::kSCN
                                                  : Op::kNone;
    switch (a) {
        case 'c':
            return b == 'm' ? Op::kcm : b == 's' ? Op::kcs : Op::kNone;
        case 'r':
            return b == 'i' ? Op::kri : b == 'g' ? Op::krg : b == 'e' ? Op::kre : Op::kNone;
        case 'g':
            return b == 's' ? Op::kgs : Op::kNone;
        case 'R':
            return b == 'G' ? Op::kRG : Op::kNone;
        case 'C':
            return b == 'S' ? Op::kCS : Op::kNone;
        case 's':
            return b == 'c' ? Op::ksc : b == 'h' ? Op::ksh : Op::kNone;
        case 'S':
            return b == 'C' ? Op::kSC : Op::kNone;
        case 'W':
            return b == '*' ? Op::kWstar : Op::kNone;
        case 'f':
            return b == '*' ? Op::kfstar : Op::kNone;
        case 'B':
            return b == '*' ? Op::kBstar : b == 'T' ? Op::kBT : Op::kNone;
        case 'b':
            return b == '*' ? Op::kbstar : Op::kNone;
        case 'D':
            return b == 'o' ? Op::kDo : Op::kNone;
        case 'E':
            return b == 'T' ? Op::kET : Op::kNone;
        case 'T':
            switch (b) {
                case 'c':
                    return Op::kTc;
                case 'w':
                    return Op::kTw;
                case 'z':
                    return Op::kTz;
                case 'L':
                    return Op::kTL;
                case 'f':
                    return Op::kTf;
                case 'r':
                    return Op::kTr;
                case 's':
                    return Op::kTs;
                case 'd':
                    return Op::kTd;
                case 'D':
                    return Op::kTD;
                case 'm':
                    return Op::kTm;
                case '*':
                    return Op::kTstar;
                case 'j':
                    return Op::kTj;
                case 'J':
                    return Op::kTJ;
                default:
                    return Op::kNone;
            }
        default:
            return Op::kNone;
    }
}

// A resource name as the content wrote it: the prefixes "__Zor", letters
// and digits, "_", then numbers each followed by "_", that keep the
// bundle's names of nested resources apart are taken off.
std::string ShownResourceName(const std::string& bundleName) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto alnum = [&](char c) { return digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    static constexpr std::string_view kMark = "__Zor";
    size_t at = 0;
    while (bundleName.compare(at, kMark.size(), kMark) == 0) {
        size_t p = at + kMark.size();
        while (p < bundleName.size() && alnum(bundleName[p])) ++p;
        if (p >= bundleName.size() || bundleName[p] != '_') break;
        ++p;
        for (size_t q = p; q < bundleName.size() && digit(bundleName[q]);) {
            while (q < bundleName.size() && digit(bundleName[q])) ++q;
            if (q >= bundleName.size() || bundleName[q] != '_') break;
            p = ++q;
        }
        if (p >= bundleName.size()) break;
        at = p;
    }
    return bundleName.substr(at);
}

}  // namespace

// The state a text-showing operator's move of the text matrix depends on,
// compared byte for byte: an equal state moves it the same way.
struct TextRunStart {
    Mat6 tm{};
    Mat6 ctm{};
    double fontSize = 0, hScale = 0, charSpacing = 0, wordSpacing = 0, rise = 0;
    double scaleX = 0, scaleY = 0, originX = 0, originY = 0, devH = 0;
    int32_t font = 0, textRender = 0;
};
static_assert(sizeof(TextRunStart) == 22 * sizeof(double) + 2 * sizeof(int32_t), "compared as bytes");

class RenderMemo {
public:
    // The text matrix after operator index run from start, when known.
    bool Find(size_t index, const TextRunStart& start, Mat6& after) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto it = runs_.find(index);
        if (it == runs_.end() || std::memcmp(&it->second.start, &start, sizeof start) != 0) return false;
        after = it->second.after;
        return true;
    }
    // The last move noted for an index replaces the one before: the tiles
    // of one view all start each operator alike.
    void Note(size_t index, const TextRunStart& start, const Mat6& after) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (runs_.size() < kMaxRuns || runs_.count(index) != 0)
            runs_.insert_or_assign(index, Run{start, after});
    }

    // The parsed content of form index of the program's bundle, when kept.
    std::shared_ptr<const Program> FindForm(int32_t index) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto it = forms_.find(index);
        return it == forms_.end() ? nullptr : it->second;
    }
    // Keeps a form's parsed content for the page's other renders while the
    // forms kept stay within their bound.
    void NoteForm(int32_t index, const std::shared_ptr<const Program>& program, size_t contentBytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (forms_.count(index) != 0 || contentBytes > kMaxFormBytes - formBytes_) return;
        formBytes_ += contentBytes;
        forms_.emplace(index, program);
    }

private:
    // A few megabytes at most per page; the runs of a longer page past
    // these are laid out in every render.
    static constexpr size_t kMaxRuns = size_t{1} << 14;
    // Content bytes of the forms kept (parsed, about ten times as many):
    // the forms past these are parsed in every render that draws them.
    static constexpr size_t kMaxFormBytes = size_t{1} << 20;
    struct Run {
        TextRunStart start;
        Mat6 after;
    };
    std::mutex mutex_;
    std::unordered_map<size_t, Run> runs_;
    std::unordered_map<int32_t, std::shared_ptr<const Program>> forms_;
    size_t formBytes_ = 0;
};

std::shared_ptr<RenderMemo> MakeRenderMemo() { return std::make_shared<RenderMemo>(); }

void Renderer::Run(std::shared_ptr<const Program> program, std::shared_ptr<PsrContentParser> stream) {
    if (!work) {
        work = std::make_shared<PassWork>();
        work->budget = work->left = kDefaultRenderOpBudget;
    }
    cur_ = std::move(program);
    next_ = 0;
    stream_ = std::move(stream);
    // The first program run is the one the memo's indexes belong to.
    if (root_ == nullptr) root_ = cur_.get();
    while (!work->cut) {
        if (next_ >= cur_->size()) {
            if (stream_ != nullptr && !stream_->AtEnd()) {
                cur_ = std::make_shared<const Program>(stream_->ParseSome(kStreamPiece));
                next_ = 0;
                continue;
            }
            if (progStack_.empty()) break;
            cur_ = std::move(progStack_.back().program);
            next_ = progStack_.back().next;
            stream_ = std::move(progStack_.back().stream);
            if (progStack_.back().type3 && type3Levels_ > 0) --type3Levels_;
            if (progStack_.back().chained) LeaveChain();
            progStack_.pop_back();
            if (!gsStack_.empty()) PopState();
            if (!matStack_.empty()) {
                baseMatrix = matStack_.back();
                matStack_.pop_back();
            }
            continue;
        }
        if (work->left <= 0) {
            // One budget for the whole page: what was drawn stays, the rest
            // of the page (in every pass) is left out.
            work->cut = true;
            WorkReport::Cut("drawing stopped after " + std::to_string(work->budget) +
                            " operators (the render budget); the rest of the page is not drawn");
            break;
        }
        --work->left;
        // Keep the program alive while one of its operators runs: Do may
        // replace cur_.
        const std::shared_ptr<const Program> hold = cur_;
        rootIndex_ = hold.get() == root_ && stream_ == nullptr ? next_ : SIZE_MAX;
        const PsrOp& op = (*hold)[next_++];
        Execute(op);
    }
    // A pass cut short still holds the objects it was drawing.
    for (const Suspended& s : progStack_)
        if (s.chained) LeaveChain();
    progStack_.clear();
    stream_ = nullptr;
}

void Renderer::RunStreamed(const std::string& content) {
    Run(std::make_shared<const Program>(),
        std::make_shared<PsrContentParser>(content, PsrContentParser::InPlace{}));
}

std::shared_ptr<const Program> Renderer::FormProgram(int32_t index,
                                                     std::shared_ptr<PsrContentParser>& stream) {
    const RForm& form = res->Forms[static_cast<size_t>(index)];
    if (form.Content.size() >= kStreamContentFrom) {
        stream = std::make_shared<PsrContentParser>(form.Content, PsrContentParser::InPlace{});
        return std::make_shared<const Program>();
    }
    std::shared_ptr<const Program>& prog = forms_[index];
    if (prog) return prog;
    // The renders of one page (its tiles) parse a form once between them.
    if (memo != nullptr) prog = memo->FindForm(index);
    if (!prog) {
        prog = std::make_shared<const Program>(PsrContentParser(form.Content).Parse());
        if (memo != nullptr) memo->NoteForm(index, prog, form.Content.size());
    }
    return prog;
}

void Renderer::CutTooDeep(const char* what, const std::string& name) const {
    WorkReport::Cut(std::string(what) + " \"" + ShownResourceName(name) + "\" is nested too deep; skipped");
}

bool Renderer::EnterChain(Drawn kind, int32_t index, const char* what, const std::string& name) {
    const int64_t key = static_cast<int64_t>(kind) << 32 | static_cast<uint32_t>(index);
    if (std::find(work->chain.begin(), work->chain.end(), key) != work->chain.end()) {
        WorkReport::Cut(WorkReport::DrawnInsideItself(what, ShownResourceName(name)));
        return false;
    }
    work->chain.push_back(key);
    return true;
}

void Renderer::SaveState() {
    // Once saves are dropped, every deeper one is too, so restores still
    // meet their saves in order.
    if (droppedSaves_ > 0) {
        ++droppedSaves_;
        return;
    }
    if (gsStack_.size() >= kMaxSavedStates && !SavesAgain()) {
        // Readers keep every level, at hundreds of bytes each; past this
        // many different states a save and its restore do nothing.
        ++droppedSaves_;
        WorkReport::Cut("graphics states saved more than " + std::to_string(kMaxSavedStates) +
                        " levels deep with changes between them; the deeper saves are ignored");
        return;
    }
    PushState();
}

void Renderer::RestoreState() {
    if (droppedSaves_ > 0) {
        --droppedSaves_;
        return;
    }
    if (gsStack_.empty()) return;
    PopState();
}

double Renderer::DevHalfW() const {
    if (lines.thinLines) return 1.5;
    // The matrix's area scale, so rotated and skewed lines keep their width.
    const Mat6& m = gs.ctm;
    double hw = std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])) * gs.lineWidth * 0.5 * scaleX;
    if (!std::isfinite(hw)) hw = 0;
    if (lines.minLineWidth > 0) hw = std::max(hw, lines.minLineWidth * 3 * 0.5);
    return hw;
}

PaintSource Renderer::SourceFor(Rgb8 colour, double alpha) const {
    PaintSource src;
    src.r = colour.r;
    src.g = colour.g;
    src.b = colour.b;
    // Alphas outside [0, 1] (or not numbers) from a bundle would wrap bytes.
    src.alpha = alpha >= 0 ? std::min(alpha, 1.0) : 0;
    src.blend = gs.blend;
    src.softMask = gs.softMask.get();
    src.knockout = gs.knockout;
    src.backdrop = gs.backdrop.get();
    return src;
}

bool Renderer::MissesClip(const DevPath& path, double margin) const {
    const ClipRegion& clip = *gs.clip;
    if (clip.Empty()) return true;
    const PathBounds b = BoundsOf(path);
    if (b.x0 > b.x1) return true;  // no finite point: nothing is filled
    if (!std::isfinite(margin)) return false;
    return b.x1 + margin < clip.x0 || b.x0 - margin > clip.x1 || b.y1 + margin < clip.y0 ||
           b.y0 - margin > clip.y1;
}

void Renderer::Paint(const DevPath& path, FillRule rule, Rgb8 colour, double alpha) {
    // A shape off the clip (another tile of the page) costs no scan.
    if (MissesClip(path, 2)) return;
    Coverage sink(surf, SourceFor(colour, alpha));
    FillThroughClip(path, rule, *gs.clip, sink);
}

void Renderer::Added(size_t from) {
    const std::vector<Pt>& pts = sub_.pts;
    const double lo = gs.clip->y0, hi = gs.clip->y1;
    const auto row = [&](double y) { return std::isfinite(y) ? std::clamp(y, lo, hi) : lo; };
    double crossed = 0;
    double prev = row(pts[from - 1].y);
    for (size_t k = from; k < pts.size(); ++k) {
        const double y = row(pts[k].y);
        crossed += std::fabs(y - prev);
        prev = y;
    }
    pathCrossings_ += static_cast<uint64_t>(crossed) + 1;
    // A subpath takes about as much as a dozen compact points.
    const size_t subs = compact_ ? huge_.Subs().size() : path_.size();
    const size_t points = (compact_ ? huge_.Points() : pathPoints_) + pts.size() + 12 * subs;
    const double scale = std::max(1.0, (hi - lo) / kCrossingBoundRows);
    const auto pathBound = static_cast<uint64_t>(static_cast<double>(kMaxPathCrossings) * scale);
    strokeBound_ = static_cast<uint64_t>(static_cast<double>(kMaxStrokeCrossings) * scale);
    if (pathCrossings_ > strokeBound_ && strokeFrom_ == SIZE_MAX) strokeFrom_ = points;
    if (points <= kMaxPathPoints && pathCrossings_ <= pathBound) return;
    pathFull_ = true;
    WorkReport::Cut("a path of more than " + std::to_string(kMaxPathPoints) + " points or " +
                    std::to_string(pathBound) +
                    " crossings of sample rows is cut there; the rest of it is not drawn");
}

void Renderer::ToCompact() {
    if (compact_) return;
    for (const SubPath& sub : path_) huge_.Append(sub);
    path_ = DevPath{};
    compact_ = true;
}

void Renderer::Spill() {
    ToCompact();
    if (!subSpilled_) huge_.Begin();
    subSpilled_ = true;
    // The last point stays: the subpath goes on from it.
    const size_t n = sub_.pts.size() - 1;
    huge_.Extend(sub_.pts.data(), n);
    sub_.pts.erase(sub_.pts.begin(), sub_.pts.begin() + static_cast<std::ptrdiff_t>(n));
}

const DevPath& Renderer::WholePath() {
    if (compact_) {
        path_ = huge_.Expanded();
        huge_.Clear();
        compact_ = false;
    }
    return path_;
}

void Renderer::Fill(FillRule rule) {
    if (compact_ && gs.fillPat < 0) {
        // A long path is filled from its compact points, band by band.
        if (gs.fillPatMissing) return;
        Coverage sink(surf, SourceFor(gs.fill, gs.fillAlpha));
        FillThroughClip(huge_, rule, *gs.clip, sink);
        return;
    }
    const DevPath& path = WholePath();
    if (path.empty()) return;
    if (gs.fillPat >= 0) {
        if (!MissesClip(path_, 2)) FillPolyPattern(path_, rule);
    } else if (!gs.fillPatMissing) {
        DevPath hairline;
        Paint(WidenHairlineRects(path_, hairline) ? hairline : path_, rule, gs.fill, gs.fillAlpha);
    }
}

void Renderer::Stroke() {
    // A pattern of zero lengths has neither dashes nor gaps: nothing shows.
    if (gs.dashBlank) return;
    if (compact_ && gs.strokePat < 0) {
        // A long path is stroked from its compact points, band by band.
        if (gs.strokePatMissing) return;
        if (huge_.Points() > strokeFrom_) {
            huge_.KeepFirst(strokeFrom_);
            WorkReport::Cut("a stroke of a path of more than " + std::to_string(strokeBound_) +
                            " crossings of sample rows is cut there; the rest of it is not drawn");
        }
        StrokeStyle style;
        PenSpace pen;
        const bool inPen = StrokePen(style, pen);
        Coverage sink(surf, SourceFor(gs.stroke, gs.strokeAlpha));
        StrokeCompactThroughClip(huge_, style, inPen ? &pen : nullptr, *gs.clip, sink);
        return;
    }
    if (WholePath().empty()) return;
    if (gs.strokePat < 0 && gs.strokePatMissing) return;
    // The pen reaches at most its widest half width from the path, times
    // the miter limit at a join; a path that far off the clip makes no
    // outline.
    const Mat6& m = gs.ctm;
    const double spread = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3]) *
                          std::max(std::fabs(scaleX), std::fabs(scaleY));
    const double reach =
        std::max({DevHalfW(), std::fabs(gs.lineWidth) * 0.5 * spread, 1.5}) * std::max(gs.miterLimit, 2.0);
    if (MissesClip(path_, reach + 4)) return;
    const DevPath outline = StrokeOfPath(path_);
    if (gs.strokePat >= 0) {
        StrokePolyPattern(outline);
        return;
    }
    Paint(outline, FillRule::kNonZero, gs.stroke, gs.strokeAlpha);
}

StrokeStyle Renderer::CurrentStrokeStyle() const {
    StrokeStyle style;
    style.halfWidth = std::max(0.5, DevHalfW());
    style.cap = gs.lineCap;
    style.join = gs.lineJoin;
    style.miterLimit = gs.miterLimit;
    if (gs.dash) {
        const Mat6& m = gs.ctm;
        const double f = std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])) * scaleX;
        style.dash.reserve(gs.dash->size());
        for (double v : *gs.dash) style.dash.push_back(v * f);
        style.dashPhase = gs.dashPhase * f;
    }
    return style;
}

bool Renderer::StrokePen(StrokeStyle& style, PenSpace& pen) const {
    // The linear part of user space to device sub-pixels, by columns.
    const Mat6& m = gs.ctm;
    const double a = m[0] * scaleX, b = -m[1] * scaleY, c = m[2] * scaleX, d = -m[3] * scaleY;
    const double det = a * d - b * c;
    const double n1 = a * a + b * b, n2 = c * c + d * d, dot = a * c + b * d;
    // A matrix that turns and scales alike in every direction keeps the
    // pen round: the device stroke is the same.
    const bool round = std::fabs(n1 - n2) <= 1e-6 * (n1 + n2) && std::fabs(dot) <= 1e-6 * (n1 + n2);
    const double mean = (n1 + n2) / 2;
    const double spread = std::sqrt((n1 - n2) * (n1 - n2) / 4 + dot * dot);
    const double narrow = std::sqrt(std::max(0.0, mean - spread));
    double minHalf = 0.5;
    if (lines.minLineWidth > 0) minHalf = std::max(minHalf, lines.minLineWidth * 3 * 0.5);
    // Thin lines keep the device minimum, which is round.
    if (round || lines.thinLines || !std::isfinite(det) || std::fabs(det) < 1e-12 ||
        narrow * gs.lineWidth * 0.5 < minHalf) {
        style = CurrentStrokeStyle();
        return false;
    }
    // Stroke in the pen's space: user space scaled by the matrix's mean
    // scale, so that lengths there are near device lengths and round caps
    // and joins get their device fineness; then back to the device.
    const double k = std::sqrt(std::fabs(det));
    pen.toPen = {d / det * k, -b / det * k, -c / det * k, a / det * k};
    pen.toDevice = {a / k, b / k, c / k, d / k};
    style = StrokeStyle{};
    style.halfWidth = std::fabs(gs.lineWidth) * 0.5 * k;
    style.cap = gs.lineCap;
    style.join = gs.lineJoin;
    style.miterLimit = gs.miterLimit;
    if (gs.dash) {
        style.dash.reserve(gs.dash->size());
        for (double v : *gs.dash) style.dash.push_back(v * k);
        style.dashPhase = gs.dashPhase * k;
    }
    return true;
}

DevPath Renderer::StrokeOfPath(const DevPath& path) const {
    StrokeStyle style;
    PenSpace pen;
    if (!StrokePen(style, pen)) return StrokeOutline(path, style);
    const Linear2& t = pen.toPen;
    DevPath inPen = path;
    for (SubPath& sub : inPen)
        for (Pt& p : sub.pts) p = {t.a * p.x + t.c * p.y, t.b * p.x + t.d * p.y};
    DevPath outline = StrokeOutline(inPen, style);
    const Linear2& f = pen.toDevice;
    for (SubPath& sub : outline)
        for (Pt& p : sub.pts) p = {f.a * p.x + f.c * p.y, f.b * p.x + f.d * p.y};
    return outline;
}

void Renderer::SetColour(const PsrOp& op, bool fill) {
    std::vector<double> comps;
    const std::string* name = nullptr;
    for (const PsrOperand& o : op.operands) {
        if (o.kind == kPsrNumber) comps.push_back(o.num);
        if (o.kind == kPsrName) name = &o.str;
    }
    const int32_t cs = fill ? gs.fillCS : gs.strokeCS;
    Rgb8 c;
    bool have = ResolveCS(cs, comps, c);
    if (!have) {
        if (comps.size() == 1) {
            c.r = c.g = c.b = ColourByte(comps[0]);
            have = true;
        } else if (comps.size() == 3) {
            c = {ColourByte(comps[0]), ColourByte(comps[1]), ColourByte(comps[2])};
            have = true;
        } else if (comps.size() == 4) {
            c = FromCmyk(comps[0], comps[1], comps[2], comps[3]);
            have = true;
        }
    }
    // A name selects a pattern: in the Pattern space, or in a space the
    // bundle holds no record for (a page's [/Pattern /DeviceRGB] under a
    // name of its own). The components before the name of an uncoloured
    // pattern are the colour it is painted in; with any other pattern they
    // make a plain colour, as they always did.
    if (name != nullptr && cs < 0) {
        const int32_t p = FindPattern(*name);
        const bool uncoloured = p >= 0 && res->Patterns[static_cast<size_t>(p)].PatternType == 1 &&
                                res->Patterns[static_cast<size_t>(p)].PaintType == 2;
        if (uncoloured || (!have && (p >= 0 || cs == -2))) {
            (fill ? gs.fillPat : gs.strokePat) = p;
            (fill ? gs.fillPatMissing : gs.strokePatMissing) = p < 0;
            if (have) (fill ? gs.fill : gs.stroke) = c;
            return;
        }
    }
    if (have) {
        (fill ? gs.fill : gs.stroke) = c;
        (fill ? gs.fillPatMissing : gs.strokePatMissing) = false;
        (fill ? gs.fillPat : gs.strokePat) = -1;
    }
}

void Renderer::ApplyGState(const std::string& name) {
    const int32_t i = FindGS(name);
    if (i < 0) return;
    const RGState& rec = res->GStates[static_cast<size_t>(i)];
    if (rec.SetsFillAlpha) gs.fillAlpha = rec.FillAlpha;
    if (rec.SetsStrokeAlpha) gs.strokeAlpha = rec.StrokeAlpha;
    if (rec.SetsBlendMode) gs.blend = rec.BlendMode <= 0 ? 1 : rec.BlendMode;
    if (rec.ClearsSoftMask) gs.softMask = nullptr;
    if (!rec.SoftMaskContent.empty()) {
        if (depth > kMaxGroupDepth) {
            CutTooDeep("soft mask of graphics state", rec.Name);
        } else {
            const ChainLink link(*this, Drawn::kSoftMask, i, "soft mask of graphics state", rec.Name);
            if (link.entered()) gs.softMask = RenderSMask(rec);
        }
    }
    const RLineStyle& line = rec.Line;
    if (line.SetsWidth) gs.lineWidth = line.Width;
    if (line.SetsCap) gs.lineCap = CapOrJoin(line.Cap);
    if (line.SetsJoin) gs.lineJoin = CapOrJoin(line.Join);
    if (line.SetsMiterLimit) gs.miterLimit = std::max(1.0, line.MiterLimit);
    if (line.SetsDash) SetDash(line.Dash, line.DashPhase);
    // /Font sets the font and size as Tf would.
    if (rec.FontIndex >= 0 && static_cast<size_t>(rec.FontIndex) < res->Fonts.size()) {
        font_ = rec.FontIndex;
        fontSize_ = rec.FontSize;
    }
}

void Renderer::SetDash(std::vector<double> dash, double phase) {
    gs.dashBlank = !dash.empty() && std::all_of(dash.begin(), dash.end(), [](double v) { return v == 0; });
    if (dash.empty()) {
        gs.dash.reset();
    } else {
        gs.dash = std::make_shared<const std::vector<double>>(std::move(dash));
    }
    gs.dashPhase = phase;
}

void Renderer::DoXObject(const std::string& name) {
    const int32_t img = FindImg(name);
    if (img >= 0) {
        DrawImage(img);
        return;
    }
    const int32_t fi = FindForm(name);
    if (fi < 0) return;
    const RForm& form = res->Forms[static_cast<size_t>(fi)];
    const bool needsGroup = gs.fillAlpha < 0.999 || gs.strokeAlpha < 0.999 || gs.blend > 1 || gs.softMask ||
                            gs.knockout || form.Knockout;
    if (form.IsGroup && needsGroup && depth <= kMaxGroupDepth) {
        const ChainLink link(*this, Drawn::kForm, fi, "form", form.Name);
        if (!link.entered() || ExecuteGroupForm(fi)) return;
    }
    if (progStack_.size() >= kMaxProgramStack) {
        CutTooDeep("form", form.Name);
        return;
    }
    if (!EnterChain(Drawn::kForm, fi, "form", form.Name)) return;
    Suspend(false, true);
    PushState();
    gs.ctm = MatMul(form.Matrix, gs.ctm);
    matStack_.push_back(baseMatrix);
    baseMatrix = gs.ctm;
    const auto& bb = form.BBox;
    if (bb[0] != bb[2] && bb[1] != bb[3]) {
        Flush();
        DevPath box(1);
        box[0].pts = {Map(bb[0], bb[1]), Map(bb[2], bb[1]), Map(bb[2], bb[3]), Map(bb[0], bb[3]),
                      Map(bb[0], bb[1])};
        box[0].closed = true;
        gs.clip = IntersectClip(gs.clip, box, FillRule::kNonZero);
        ClearPath();
    }
    std::shared_ptr<PsrContentParser> stream;
    // A form whose box misses the clip (another tile of the page) draws
    // nothing: its content is not even parsed, and the empty program ends
    // it at once.
    cur_ = gs.clip->Empty() ? std::make_shared<const Program>() : FormProgram(fi, stream);
    next_ = 0;
    stream_ = std::move(stream);
}

void Renderer::ShowOperand(const PsrOp& op, bool array) {
    // Tj and TJ show their first operand, ' and " their last.
    const PsrOperand& text = array ? op.operands[0] : op.operands.back();
    const RFont* font = CurrentFont();
    // Only text that leaves nothing behind but its move may be skipped:
    // no Type 3 glyph programs, no clipping modes.
    const bool memoable =
        memo != nullptr && rootIndex_ != SIZE_MAX && !ClipsText() && (font == nullptr || !font->IsType3);
    // A run the memo already knows from this start moves the text matrix
    // as noted: it is not noted again.
    bool known = false;
    if (memoable && SkipOffClipText(op, array, known)) return;
    const TextRunStart start =
        memoable ? TextRunStart{tm_,     gs.ctm,       fontSize_, gs.hScale, gs.charSpacing, gs.wordSpacing,
                                gs.rise, scaleX,       scaleY,    originX,   originY,        devH,
                                font_,   gs.textRender}
                 : TextRunStart{};
    if (array) {
        ShowTextArray(text);
    } else {
        ShowString(text.str);
    }
    if (memoable && !known) memo->Note(rootIndex_, start, tm_);
}

bool Renderer::SkipOffClipText(const PsrOp& op, bool array, bool& known) {
    // Stroked glyphs reach past their outlines; they are always laid out.
    const int32_t mode = gs.textRender;
    if (mode == 1 || mode == 2 || mode == 5 || mode == 6) return false;
    const TextRunStart start{tm_,     gs.ctm,       fontSize_, gs.hScale, gs.charSpacing, gs.wordSpacing,
                             gs.rise, scaleX,       scaleY,    originX,   originY,        devH,
                             font_,   gs.textRender};
    Mat6 after;
    if (!memo->Find(rootIndex_, start, after)) return false;
    known = true;
    // The move along the writing direction, in the text matrix's units.
    const Mat6& t = tm_;
    const double det = t[0] * t[3] - t[1] * t[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    const double ex = after[4] - t[4], ey = after[5] - t[5];
    const double dx = (ex * t[3] - ey * t[2]) / det, dy = (ey * t[0] - ex * t[1]) / det;
    const RFont* font = CurrentFont();
    const bool vertical = font != nullptr && font->Vertical;
    const double moved = vertical ? dy : dx;
    // The pen runs between the prefix sums of the array's shifts and the
    // strings' advances; spacing below zero can step it back by its size
    // at each character.
    const PsrOperand& first = op.operands[0];
    double shift = 0, lowShift = 0, highShift = 0, back = 0;
    // Horizontal shifts and spacing are scaled as the glyphs' advances.
    const bool sideways = CurrentFont() != nullptr && CurrentFont()->Vertical;
    const double along = sideways ? 1 : std::fabs(gs.hScale);
    const double stepBack = (std::fabs(gs.charSpacing) + std::fabs(gs.wordSpacing)) * along;
    auto countBack = [&](const std::string& str) { back += stepBack * static_cast<double>(str.size()); };
    if (array) {
        for (const PsrOperand& item : first.items) {
            if (item.kind == kPsrNumber) {
                shift += -item.num / 1000 * fontSize_ * along;
                lowShift = std::min(lowShift, shift);
                highShift = std::max(highShift, shift);
            } else if (item.kind == kPsrString) {
                countBack(item.str);
            }
        }
    } else {
        countBack(op.operands.back().str);
    }
    const double advance = moved - shift;  // the strings' own advances
    const double low = std::min(0.0, advance) + lowShift - back;
    const double high = std::max(0.0, advance) + highShift + back;
    if (!std::isfinite(low) || !std::isfinite(high)) return false;
    // The pen's ends on the device, as the text drawing places its pens.
    const Mat6 m = TextMatrix();
    const double A = m[0] * scaleX, B = -m[1] * scaleY, C = m[2] * scaleX, D = -m[3] * scaleY;
    const double devX = (m[4] - originX) * scaleX, devY = devH - (m[5] - originY) * scaleY;
    // Positions along the direction are in the text matrix's units, the
    // text matrix above adds the horizontal scaling to them.
    const double k = vertical ? 1 : (gs.hScale != 0 ? 1 / gs.hScale : 0);
    if (!vertical && gs.hScale == 0) return false;
    auto at = [&](double u, double& x, double& y) {
        const double gx = vertical ? 0 : u * k, gy = vertical ? u : 0;
        x = devX + A * gx + C * gy;
        y = devY + B * gx + D * gy;
    };
    double x0, y0, x1, y1;
    at(low, x0, y0);
    at(high, x1, y1);
    // A glyph's ink lies within four ems of its pen, as the text drawing
    // itself takes it when it passes glyphs by; a pen snaps by a pixel.
    const double fs = std::fabs(fontSize_);
    const double px = std::max(1.0, std::hypot(C, D) * fs);
    const double far = 4 * (px + std::hypot(A, B) * fs) + 2 + 2 * kSub;
    if (!std::isfinite(far)) return false;
    const ClipRegion& clip = *gs.clip;
    const bool off = std::max(x0, x1) + far < clip.x0 || std::min(x0, x1) - far > clip.x1 ||
                     std::max(y0, y1) + far < clip.y0 || std::min(y0, y1) - far > clip.y1;
    if (!off) return false;
    tm_ = after;
    return true;
}

// Whether a text operator shows at least one byte.
bool ShowsText(const PsrOp& op) {
    for (const PsrOperand& o : op.operands) {
        if (o.kind == kPsrString && !o.str.empty()) return true;
        for (const PsrOperand& item : o.items)
            if (item.kind == kPsrString && !item.str.empty()) return true;
    }
    return false;
}

// Whether an operator shows text.
bool ShowsTextOp(Op code, const PsrOp& op, int32_t textRender) {
    const bool show = code == Op::kTj || code == Op::kTJ || code == Op::kQuote || code == Op::kDQuote;
    return show && textRender != 3 && textRender != 7 && ShowsText(op);
}

// A paint that cannot be done: text without a font that could be loaded,
// or a name a form's content draws that is neither image nor form (an
// image that could not be loaded). At the top of a page such a name is no
// failure: the page's own content is drawn as forms, and an empty one is
// left out.
bool Renderer::PaintFails(int32_t code, const PsrOp& op) {
    if (ShowsTextOp(static_cast<Op>(code), op, gs.textRender)) return font_ < 0;
    if (static_cast<Op>(code) != Op::kDo || work->chain.empty() || op.operands.empty()) return false;
    const std::string& name = op.operands[0].str;
    return FindImg(name) < 0 && FindForm(name) < 0;
}

void Renderer::Execute(const PsrOp& op) {
    auto num = [&](int i, double def = 0) { return PsrNum(op, i, def); };
    auto name = [&]() -> std::string { return op.operands.empty() ? std::string() : op.operands[0].str; };
    const Op code = Lookup(op.op);
    if (work && PaintFails(static_cast<int32_t>(code), op)) ++work->failedPaints;
    if (ignoreColour) {
        switch (code) {
            case Op::kg:
            case Op::kG:
            case Op::krg:
            case Op::kRG:
            case Op::kk:
            case Op::kK:
            case Op::kcs:
            case Op::kCS:
            case Op::ksc:
            case Op::kscn:
            case Op::kSC:
            case Op::kSCN:
                return;
            default:
                break;
        }
    }
    switch (code) {
        case Op::kq:
            SaveState();
            break;
        case Op::kQ:
            RestoreState();
            break;
        case Op::kcm:
            gs.ctm = MatMul({num(0), num(1), num(2), num(3), num(4), num(5)}, gs.ctm);
            break;
        case Op::kw:
            gs.lineWidth = num(0);
            break;
        case Op::kJ:
            gs.lineCap = CapOrJoin(num(0));
            break;
        case Op::kj:
            gs.lineJoin = CapOrJoin(num(0));
            break;
        case Op::kM:
            gs.miterLimit = std::max(1.0, num(0, 10));
            break;
        case Op::kd: {
            std::vector<double> dash;
            if (!op.operands.empty() && op.operands[0].kind == kPsrArray) {
                for (const PsrOperand& o : op.operands[0].items)
                    if (o.kind == kPsrNumber) dash.push_back(o.num);
                if (op.operands[0].cut)
                    WorkReport::Cut("a dash array longer than " + std::to_string(kPsrMaxItems) +
                                    " entries is cut there");
            }
            SetDash(std::move(dash), num(1));
            break;
        }
        case Op::kgs:
            ApplyGState(name());
            break;
        case Op::kg:
        case Op::kG: {
            const uint8_t v = ColourByte(num(0));
            const bool fill = code == Op::kg;
            (fill ? gs.fill : gs.stroke) = {v, v, v};
            (fill ? gs.fillPatMissing : gs.strokePatMissing) = false;
            (fill ? gs.fillPat : gs.strokePat) = -1;
            break;
        }
        case Op::krg:
        case Op::kRG: {
            const bool fill = code == Op::krg;
            (fill ? gs.fill : gs.stroke) = {ColourByte(num(0)), ColourByte(num(1)), ColourByte(num(2))};
            (fill ? gs.fillPatMissing : gs.strokePatMissing) = false;
            (fill ? gs.fillPat : gs.strokePat) = -1;
            break;
        }
        case Op::kk:
        case Op::kK: {
            const bool fill = code == Op::kk;
            (fill ? gs.fill : gs.stroke) = FromCmyk(num(0), num(1), num(2), num(3));
            (fill ? gs.fillPatMissing : gs.strokePatMissing) = false;
            (fill ? gs.fillPat : gs.strokePat) = -1;
            break;
        }
        case Op::kcs:
        case Op::kCS: {
            int32_t cs = -1;
            if (!op.operands.empty()) {
                const std::string n = name();
                cs = n == "Pattern" ? -2 : FindCS(n);
            }
            (code == Op::kcs ? gs.fillCS : gs.strokeCS) = cs;
            break;
        }
        case Op::ksc:
        case Op::kscn:
            SetColour(op, true);
            break;
        case Op::kSC:
        case Op::kSCN:
            SetColour(op, false);
            break;
        case Op::km:
            if (pathFull_) break;
            // A subpath of its first point alone paints nothing: the next m
            // takes its place.
            if (sub_.pts.size() == 1 && !sub_.closed) sub_.pts.clear();
            Flush();
            startX_ = num(0);
            startY_ = num(1);
            sub_.pts.assign(1, Map(startX_, startY_));
            break;
        case Op::kl:
            AddLine(Map(num(0), num(1)));
            break;
        case Op::kc:
            AddCurve(Map(num(0), num(1)), Map(num(2), num(3)), Map(num(4), num(5)));
            break;
        case Op::kv:
            ReopenAfterClose();
            if (!sub_.pts.empty()) AddCurve(sub_.pts.back(), Map(num(0), num(1)), Map(num(2), num(3)));
            break;
        case Op::ky: {
            const Pt end = Map(num(2), num(3));
            AddCurve(Map(num(0), num(1)), end, end);
            break;
        }
        case Op::kh:
            ClosePath();
            break;
        case Op::kre: {
            if (pathFull_) break;
            Flush();
            const double x = num(0), y = num(1), w = num(2), h = num(3);
            sub_.pts = {Map(x, y), Map(x + w, y), Map(x + w, y + h), Map(x, y + h), Map(x, y)};
            sub_.closed = true;
            Added(1);
            Flush();
            // A later l continues from the rectangle's start, as after m.
            startX_ = x;
            startY_ = y;
            break;
        }
        case Op::kW:
            pendingClip_ = true;
            clipRule_ = FillRule::kNonZero;
            break;
        case Op::kWstar:
            pendingClip_ = true;
            clipRule_ = FillRule::kEvenOdd;
            break;
        case Op::kf:
        case Op::kF:
            Flush();
            Fill(FillRule::kNonZero);
            EndPath();
            break;
        case Op::kfstar:
            Flush();
            Fill(FillRule::kEvenOdd);
            EndPath();
            break;
        case Op::kS:
            Flush();
            Stroke();
            EndPath();
            break;
        case Op::ks:
            ClosePath();
            Flush();
            Stroke();
            EndPath();
            break;
        case Op::kB:
            Flush();
            Fill(FillRule::kNonZero);
            Stroke();
            EndPath();
            break;
        case Op::kBstar:
            Flush();
            Fill(FillRule::kEvenOdd);
            Stroke();
            EndPath();
            break;
        case Op::kb:
            ClosePath();
            Flush();
            Fill(FillRule::kNonZero);
            Stroke();
            EndPath();
            break;
        case Op::kbstar:
            ClosePath();
            Flush();
            Fill(FillRule::kEvenOdd);
            Stroke();
            EndPath();
            break;
        case Op::kn:
            Flush();
            EndPath();
            break;
        case Op::ksh: {
            const int32_t i = FindShade(name());
            if (i >= 0) PaintShading(i);
            break;
        }
        case Op::kDo:
            DoXObject(name());
            break;
        case Op::kInlineImage:
            DrawInlineImage(op);
            break;
        case Op::kBT:
            tm_ = tlm_ = Mat6{1, 0, 0, 1, 0, 0};
            BeginTextObject();
            break;
        case Op::kET:
            EndTextObject();
            break;
        case Op::kTc:
            gs.charSpacing = num(0);
            break;
        case Op::kTw:
            gs.wordSpacing = num(0);
            break;
        case Op::kTz: {
            const double v = num(0, 100);
            if (v > 0) gs.hScale = v / 100;
            break;
        }
        case Op::kTL:
            leading_ = num(0);
            break;
        case Op::kTf:
            font_ = op.operands.empty() ? -1 : FindFont(name());
            fontSize_ = num(1, fontSize_);
            break;
        case Op::kTr:
            // Values outside 0..7 act as 0 when text is drawn.
            gs.textRender = static_cast<int32_t>(std::clamp<int64_t>(RoundHalfEven(num(0)), -1, 8));
            break;
        case Op::kTs:
            gs.rise = num(0);
            break;
        case Op::kTd:
        case Op::kTD: {
            if (code == Op::kTD) leading_ = -num(1);
            tlm_ = MatMul({1, 0, 0, 1, num(0), num(1)}, tlm_);
            tm_ = tlm_;
            break;
        }
        case Op::kTm:
            tm_ = tlm_ = Mat6{num(0), num(1), num(2), num(3), num(4), num(5)};
            break;
        case Op::kTstar:
            tlm_ = MatMul({1, 0, 0, 1, 0, -leading_}, tlm_);
            tm_ = tlm_;
            break;
        case Op::kQuote:
        case Op::kDQuote:
            if (code == Op::kDQuote) {
                gs.wordSpacing = num(0);
                gs.charSpacing = num(1);
            }
            tlm_ = MatMul({1, 0, 0, 1, 0, -leading_}, tlm_);
            tm_ = tlm_;
            if (!op.operands.empty()) ShowOperand(op, false);
            break;
        case Op::kTj:
            if (!op.operands.empty()) ShowOperand(op, false);
            break;
        case Op::kTJ:
            if (!op.operands.empty() && op.operands[0].kind == kPsrArray) ShowOperand(op, true);
            break;
        case Op::kri:
        case Op::ki:
        case Op::kNone:
            break;
    }
}

namespace {

// Sets every cell to one colour: a run of cells set one by one, then
// copied forward in blocks that stay in the first-level cache, so the
// surface is written at the speed of a block copy rather than four bytes a
// store.
void FillCells(uint8_t* px, size_t cells, const std::array<uint8_t, 4>& colour) {
    const size_t total = cells * 4;
    const size_t first = std::min<size_t>(total, 256);
    for (size_t i = 0; i < first; i += 4) std::memcpy(px + i, colour.data(), 4);
    for (size_t done = first; done < total;) {
        const size_t n = std::min({done, size_t{4096}, total - done});
        std::memcpy(px + done, px, n);
        done += n;
    }
}

// Whether any paint reached a plain page pass: it starts with alpha 0.
bool NothingPainted(const Surface& s) {
    const uint8_t* px = s.px.data();
    for (size_t i = 0, n = s.Cells(); i < n; ++i)
        if (px[i * 4 + 3] != 0) return false;
    return true;
}

// The picture goes to deliver when it is given, else to into when that is
// given (outW * outH * 3 bytes), else to result. False when the size is
// refused or deliver refused the picture.
bool RenderBody(const std::string& content, double pageW, double pageH, int32_t outW, int32_t outH,
                const RenderBundle& res, const RenderOptions& o, std::string& result, uint8_t* into,
                const RenderDelivery* deliver = nullptr) {
    if (outW <= 0 || outH <= 0) return false;
    const int64_t subW = 3 * static_cast<int64_t>(outW), subH = 3 * static_cast<int64_t>(outH);
    if (subW * subH > kMaxSubPixels) return false;
    const size_t outBytes = static_cast<size_t>(outW) * static_cast<size_t>(outH) * 3;
    if (!(pageW > 0) || !(pageH > 0)) {
        if (deliver != nullptr) {
            const std::vector<uint8_t> white(outBytes / 3 * 4, 255);
            return (*deliver)(white.data(), outW, outH);
        }
        if (into != nullptr) {
            std::memset(into, 255, outBytes);
        } else {
            result.assign(outBytes, '\xff');
        }
        return true;
    }

    Renderer r;
    r.res = &res;
    r.lines = o.lines != nullptr ? *o.lines : RenderLineSettings{res.MinLineWidth, res.ThinLines};
    r.pageW = pageW;
    r.pageH = pageH;
    r.outW = outW;
    r.outH = outH;
    r.depth = o.depth;
    r.alphaOut = o.alphaOut;
    Surface& s = r.surf;
    s.w = outW;
    s.h = outH;
    const size_t cells = s.Cells();
    // The caller's memory comes back to it however the render ends.
    struct GiveBack {
        SurfacePixels* store;
        SurfacePixels& px;
        ~GiveBack() {
            if (store != nullptr) store->swap(px);
        }
    } giveBack{o.surfaceStore, s.px};
    if (o.surfaceStore != nullptr) s.px.swap(*o.surfaceStore);
    s.overWhite = !o.customBackground;
    if (o.backdropImage != nullptr) {
        s.px.assign(o.backdropImage, o.backdropImage + cells * 4);
    } else if (s.overWhite) {
        // White with alpha 0: what is painted shows over white, and blends
        // over untouched areas see no backdrop.
        s.px.resize(cells * 4);
        FillCells(s.px.data(), cells, {255, 255, 255, 0});
    } else {
        s.px.resize(cells * 4);
        FillCells(s.px.data(), cells, {o.bgB, o.bgG, o.bgR, 0});
    }
    if (o.knockout) {
        r.gs.knockout = true;
        r.gs.backdrop = std::make_shared<const std::vector<uint8_t>>(s.px.begin(), s.px.end());
    }
    if (o.viewW > 0 && o.viewH > 0) {
        r.originX = o.viewX;
        r.originY = o.viewY;
        r.viewW = o.viewW;
        r.viewH = o.viewH;
    } else {
        r.viewW = pageW;
        r.viewH = pageH;
    }
    // Paths and clips are laid out on the sub-pixel grid.
    r.scaleX = static_cast<double>(subW) / r.viewW;
    r.scaleY = static_cast<double>(subH) / r.viewH;
    r.devH = static_cast<double>(subH);
    if (o.bandFullH > 0 && o.bandY >= 0 && o.bandY <= o.bandFullH - outH) {
        // The whole picture's grid; the surface is the band's window of it.
        const double fullSubH = static_cast<double>(kSub) * o.bandFullH;
        r.scaleY = fullSubH / r.viewH;
        r.devH = fullSubH;
        s.y0 = o.bandY;
    }
    if (o.frame != nullptr && o.frame->scale > 0 && o.frame->fullHeight > 0) {
        r.frame = o.frame;
        r.originX = r.originY = 0;
        r.scaleX = r.scaleY = kSub * o.frame->scale;
        r.devH = static_cast<double>(kSub) * o.frame->fullHeight;
        // Device positions stay far inside int range so spans never overflow.
        const auto clampPos = [](double v) { return std::isfinite(v) ? std::clamp(v, -3.0e8, 3.0e8) : 0.0; };
        s.x0 = static_cast<int32_t>(RoundHalfEven(clampPos(o.frame->x * o.frame->scale)));
        s.y0 = static_cast<int32_t>(
            clampPos(static_cast<double>(o.frame->fullHeight) - outH -
                     static_cast<double>(RoundHalfEven(clampPos(o.frame->y * o.frame->scale)))));
    }
    if (o.matrix != nullptr) {
        r.gs.ctm = {o.matrix[0], o.matrix[1], o.matrix[2], o.matrix[3], o.matrix[4], o.matrix[5]};
    }
    r.baseMatrix = r.gs.ctm;
    r.gs.clip = SurfaceClip(s);
    WorkReport* report = WorkReport::Current();
    r.work = std::make_shared<PassWork>();
    r.work->budget = r.work->left = report ? report->RenderBudget() : kDefaultRenderOpBudget;
    if (o.program) {
        r.memo = o.memo;
        r.Run(o.program);
    } else {
        r.RunStreamed(content);
    }
    if (report) report->executed = r.work->budget - r.work->left;
    // A whole page of which nothing reached the surface, while fonts or
    // images it shows failed, looks like success.
    if (report && s.overWhite && o.backdropImage == nullptr && o.bandFullH == 0 && o.frame == nullptr &&
        r.work->failedPaints > 0 && NothingPainted(s))
        WorkReport::Cut("drawn blank: nothing of its content could be drawn (fonts or images failed)");

    if (deliver != nullptr) return (*deliver)(s.px.data(), s.w, s.h);
    if (into == nullptr) {
        // The surface's memory goes back row by row as the picture grows.
        SurfaceIntoRGB(s, result, o.alphaOut);
    } else {
        SurfaceToRGB(s, into, o.alphaOut);
    }
    // A plain page is laid over opaque white.
    if (o.alphaOut != nullptr && s.overWhite && o.backdropImage == nullptr)
        std::fill(o.alphaOut, o.alphaOut + static_cast<size_t>(outW) * static_cast<size_t>(outH), 255);
    return true;
}

}  // namespace

std::shared_ptr<const std::vector<PsrOp>> ParseRenderProgram(const std::string& content) {
    return std::make_shared<const Program>(PsrContentParser(content).Parse());
}

std::string RenderPageToRGB(const std::string& content, double pageW, double pageH, int32_t outW,
                            int32_t outH, const RenderBundle& res, const RenderOptions& options) {
    std::string result;
    try {
        if (RenderBody(content, pageW, pageH, outW, outH, res, options, result, nullptr)) return result;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return {};
}

bool RenderPageDeliver(const std::string& content, double pageW, double pageH, int32_t outW, int32_t outH,
                       const RenderBundle& res, const RenderDelivery& deliver, const RenderOptions& options) {
    std::string unused;
    try {
        return RenderBody(content, pageW, pageH, outW, outH, res, options, unused, nullptr, &deliver);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

bool RenderPageIntoRGB(const std::string& content, double pageW, double pageH, int32_t outW, int32_t outH,
                       const RenderBundle& res, uint8_t* out, const RenderOptions& options) {
    if (out == nullptr) return false;
    std::string unused;
    try {
        return RenderBody(content, pageW, pageH, outW, outH, res, options, unused, out);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

}  // namespace zorva
