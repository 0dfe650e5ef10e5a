#pragma once

// The pass object of the page renderer, shared by the operator loop
// (page_renderer.cpp) and the text drawing (render_text.cpp). Private to the
// renderer: nothing outside src/render includes it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/work_report.h"
#include "reader/psr_content.h"
#include "render/glyph_rasterizer.h"
#include "render/render_clip.h"
#include "render/render_compose.h"
#include "render/render_gstate.h"
#include "render/render_path.h"
#include "render/render_resources.h"
#include "render/render_stroke.h"
#include "render/render_surface.h"

namespace zorva {

// Programs waiting while forms and Type 3 glyphs run inside each other.
inline constexpr size_t kMaxProgramStack = 24;
// Type 3 glyphs drawn by text inside other Type 3 glyphs, per pass: a glyph
// that shows two of itself would otherwise double the work at every level.
inline constexpr int64_t kMaxNestedType3Glyphs = 10000;

// Sub-pixels of one surface at most (9 * outW * outH of a page pass),
// computed in 64 bits.
inline constexpr int64_t kMaxSubPixels = 536870911;

using Program = std::vector<PsrOp>;

// Points a path keeps as doubles; a longer one is kept compact (see
// CompactPath) and filled band by band. An open subpath hands its points over in pieces of
// kSpillPoints.
inline constexpr size_t kCompactPathFrom = size_t{1} << 20;
inline constexpr size_t kSpillPoints = size_t{1} << 16;
// One path's points at most (8 million, 32 MB compact), and the crossings
// of sample rows its segments make within the clip's rows at most, the
// work of filling it: past either, the rest of the path is left out with a
// warning. The longest paths of real files hold a few hundred thousand
// points.
inline constexpr size_t kMaxPathPoints = size_t{1} << 23;
inline constexpr uint64_t kMaxPathCrossings = uint64_t{1} << 27;
// Stroking a long path costs several times its filling (each band strokes
// the pieces that reach it): past this many crossings a stroke keeps the
// path's first points only.
inline constexpr uint64_t kMaxStrokeCrossings = uint64_t{1} << 24;
// Both bounds hold for a clip as tall as an A4 page at 150 dpi in sample
// rows and grow with taller clips, so that a finer resolution does not cut
// a path that a coarser one draws whole.
inline constexpr double kCrossingBoundRows = 1754.0 * 3;

// The rendered cell of a tiling pattern (render_tiling.cpp).
struct TileCell;
// The tile geometry and the memo of a render (page_renderer.h).
struct RenderPageFrame;
class RenderMemo;

// One code of a shown string.
struct TextCode {
    uint32_t code = 0;
    bool space = false;  // the one-byte code 32: word spacing follows it
};

struct Suspended {
    std::shared_ptr<const Program> program;
    size_t next = 0;
    bool type3 = false;    // the program above it draws Type 3 glyphs
    bool chained = false;  // the program above it put an object on the drawing chain
    // The parser still giving pieces of program, for content run as it is
    // parsed.
    std::shared_ptr<PsrContentParser> stream;
};

// Content at least this long runs as it is parsed, a piece at a time, and
// is not kept parsed: parsed, it takes about ten times its bytes.
inline constexpr size_t kStreamContentFrom = size_t{1} << 20;

// What a page pass and every pass nested in it (groups, soft masks, tiling
// cells) share: the operators the page may still execute, and the chain of
// objects being drawn, each by its kind and its index in the bundle.
struct PassWork {
    int64_t budget = 0;
    int64_t left = 0;
    bool cut = false;
    std::vector<int64_t> chain;
    int64_t failedPaints = 0;  // text or images that could not be drawn
};

// The kinds of objects on the drawing chain.
enum class Drawn : int64_t { kForm = 1, kPattern, kSoftMask, kType3 };

class Renderer {
public:
    Surface surf;
    const RenderBundle* res = nullptr;
    RenderLineSettings lines;
    double pageW = 0, pageH = 0;
    int32_t outW = 0, outH = 0;
    double originX = 0, originY = 0, viewW = 0, viewH = 0;
    double scaleX = 1, scaleY = 1, devH = 0;
    const RenderPageFrame* frame = nullptr;
    int32_t depth = 0;
    GState gs;
    uint8_t* alphaOut = nullptr;
    Mat6 baseMatrix{1, 0, 0, 1, 0, 0};
    // The cell of an uncoloured tiling pattern is a stencil: its content's
    // colour operators do nothing.
    bool ignoreColour = false;
    // Cell pixels the tiling patterns of this pass and of the cells inside
    // it may still render; null until the first cell is made.
    std::shared_ptr<int64_t> cellBudget;
    // Shared with the passes nested in this one; Run makes one with the
    // default budget when none was given.
    std::shared_ptr<PassWork> work;
    // The renders of the program this pass runs share it; null: none.
    std::shared_ptr<RenderMemo> memo;

    // Runs program, then what stream still gives (when not null), piece by
    // piece.
    void Run(std::shared_ptr<const Program> program, std::shared_ptr<PsrContentParser> stream = nullptr);
    // Runs content as it is parsed, a piece at a time, so a page of
    // millions of operators never holds more than one piece of them.
    void RunStreamed(const std::string& content);

    // Text drawing (render_text.cpp).
    void ShowString(const std::string& s);
    void ShowTextArray(const PsrOperand& array);

private:
    friend class ChainLink;
    // False, with a note, when the object is already being drawn: it is
    // skipped, as readers do. True: it is on the chain now, and the caller
    // takes it off again (LeaveChain) when it is drawn.
    bool EnterChain(Drawn kind, int32_t index, const char* what, const std::string& name);
    void LeaveChain() {
        if (!work->chain.empty()) work->chain.pop_back();
    }
    // Tells that a nesting limit left the object out.
    void CutTooDeep(const char* what, const std::string& name) const;

    Pt Map(double x, double y) const {
        const Mat6& m = gs.ctm;
        const double px = m[0] * x + m[2] * y + m[4];
        const double py = m[1] * x + m[3] * y + m[5];
        return {(px - originX) * scaleX, devH - (py - originY) * scaleY};
    }

    void Execute(const PsrOp& op);
    // code is the operator's code of the renderer's table.
    bool PaintFails(int32_t code, const PsrOp& op);
    // Text showing through the memo: true when the operator's text lies
    // off the clip and its move of the text matrix was known, which is then
    // made; otherwise the text is shown and its move noted (known: the
    // memo held this start's move already).
    bool SkipOffClipText(const PsrOp& op, bool array, bool& known);
    void ShowOperand(const PsrOp& op, bool array);
    void Flush() {
        if (sub_.pts.empty()) return;
        if (compact_) {
            if (!subSpilled_) huge_.Begin();
            huge_.Extend(sub_.pts.data(), sub_.pts.size());
            huge_.Finish(sub_.closed);
            subSpilled_ = false;
            sub_ = SubPath{};
            return;
        }
        pathPoints_ += sub_.pts.size();
        path_.push_back(std::move(sub_));
        sub_ = SubPath{};
        if (pathPoints_ > kCompactPathFrom) ToCompact();
    }
    // A subpath made whole (a rectangle) joins the path.
    void AddSubPath(SubPath&& sub) {
        sub_ = std::move(sub);
        Flush();
    }
    // After a point joins the open subpath: a long one moves its points to
    // the compact path once the path is long.
    void Grown() {
        if (sub_.pts.size() >= kSpillPoints && (compact_ || pathPoints_ + sub_.pts.size() > kCompactPathFrom))
            Spill();
    }
    void ToCompact();
    void Spill();
    // The path as points of doubles (a compact path is expanded for good).
    const DevPath& WholePath();
    void ClearPath() {
        pathCrossings_ = 0;
        pathFull_ = false;
        strokeFrom_ = SIZE_MAX;
        path_.clear();
        huge_.Clear();
        compact_ = false;
        subSpilled_ = false;
        pathPoints_ = 0;
    }
    void ClosePath() {
        if (!sub_.pts.empty()) {
            sub_.pts.push_back(Map(startX_, startY_));
            sub_.closed = true;
        }
    }
    void EndPath() {
        if (pendingClip_) {
            if (compact_) {
                // A long path clips from its compact points.
                if (!huge_.Empty()) gs.clip = IntersectClip(gs.clip, huge_, clipRule_);
            } else {
                const DevPath& path = WholePath();
                if (!path.empty()) gs.clip = IntersectClip(gs.clip, path, clipRule_);
            }
            pendingClip_ = false;
        }
        ClearPath();
    }
    // After h the current point is the subpath's start, and drawing on
    // begins a new subpath there.
    void ReopenAfterClose() {
        if (!sub_.closed) return;
        Flush();
        sub_.pts.assign(1, Map(startX_, startY_));
    }
    void AddCurve(const Pt& c1, const Pt& c2, const Pt& end) {
        if (pathFull_) return;
        ReopenAfterClose();
        if (sub_.pts.empty()) return;
        const Pt start = sub_.pts.back();
        const size_t from = sub_.pts.size();
        FlattenCubicRec(start, c1, c2, end, sub_.pts, 0);
        Added(from);
        Grown();
    }
    void AddLine(const Pt& to) {
        if (pathFull_) return;
        ReopenAfterClose();
        const size_t from = sub_.pts.size();
        sub_.pts.push_back(to);
        if (from > 0) Added(from);
        Grown();
    }
    // Counts the points of the open subpath from index from on (the one
    // before it is in place) against the bounds of one path.
    void Added(size_t from);

    void Fill(FillRule rule);
    void Stroke();
    StrokeStyle CurrentStrokeStyle() const;
    // The outline of the device path stroked with the current pen: a circle
    // of the line width in user space, so an ellipse in device space under
    // a matrix that scales unevenly or skews.
    DevPath StrokeOfPath(const DevPath& path) const;
    // The style of the current pen and, for a pen the matrix does not keep
    // round, the space it strokes in (true).
    bool StrokePen(StrokeStyle& style, PenSpace& pen) const;
    // What painting in colour at alpha composes with, in the current state.
    PaintSource SourceFor(Rgb8 colour, double alpha) const;
    void Paint(const DevPath& path, FillRule rule, Rgb8 colour, double alpha);
    // True when no point of the path comes within margin sub-pixels of the
    // clip's rectangle, or the path has no finite point.
    bool MissesClip(const DevPath& path, double margin) const;
    double DevHalfW() const;

    void SetColour(const PsrOp& op, bool fill);
    bool ResolveCS(int32_t cs, const std::vector<double>& comps, Rgb8& out) const;
    void ApplyGState(const std::string& name);
    // The dash pattern as the d operator sets it; an empty array is solid.
    void SetDash(std::vector<double> dash, double phase);
    void DoXObject(const std::string& name);
    void SaveState();
    void RestoreState();

    int32_t FindImg(const std::string& n) const { return Find(res->Images, n); }
    int32_t FindForm(const std::string& n) const { return Find(res->Forms, n); }
    int32_t FindShade(const std::string& n) const { return Find(res->Shadings, n); }
    int32_t FindGS(const std::string& n) const { return Find(res->GStates, n); }
    int32_t FindPattern(const std::string& n) const { return Find(res->Patterns, n); }
    int32_t FindCS(const std::string& n) const { return Find(res->ColorSpaces, n); }
    int32_t FindFont(const std::string& n) const { return Find(res->Fonts, n); }
    template <class T>
    static int32_t Find(const std::vector<T>& list, const std::string& name) {
        for (size_t i = 0; i < list.size() && i < static_cast<size_t>(INT32_MAX); ++i)
            if (list[i].Name == name) return static_cast<int32_t>(i);
        return -1;
    }

    // Paints image record index through the clip and compositing
    // (render_image.cpp).
    void DrawImage(int32_t index);
    // Decodes an inline image (BI ... ID ... EI) and paints it like an image
    // record (render_image.cpp).
    void DrawInlineImage(const PsrOp& op);
    // Seams filled by the transparency, shading and pattern work.
    void PaintShading(int32_t index);
    // Renders form index as one transparency group and composites it
    // (render_group.cpp); false when it must run inline instead.
    bool ExecuteGroupForm(int32_t index);
    // The soft mask of the record placed by the current matrix, one byte
    // per pixel of surf; null when none could be made (no masking).
    SharedMask RenderSMask(const RGState& record);
    // Sets up child as a pass on this pass's device grid over the window of
    // output pixels (x0, y0, w, h); the caller fills child.surf.px first.
    // Then runs program under matrix.
    void RunNested(Renderer& child, int32_t x0, int32_t y0, int32_t w, int32_t h, const Mat6& matrix,
                   std::shared_ptr<const Program> program,
                   std::shared_ptr<PsrContentParser> stream = nullptr) const;
    void FillPolyPattern(const DevPath& path, FillRule rule);
    void StrokePolyPattern(const DevPath& path);
    // Paints the path with the fill's or the stroke's pattern.
    void PaintPattern(const DevPath& path, FillRule rule, bool fill);
    // Paints the path with tiling pattern index (render_tiling.cpp); src
    // carries the compositing and the colour of an uncoloured pattern.
    void PaintTiling(int32_t index, const DevPath& path, FillRule rule, const PaintSource& src);
    // The cell of tiling pattern index placed by p (pattern space to page
    // space), rendered once per pass and placement; null when it cannot be
    // made. seen: the pattern-space rectangle x0, y0, x1, y1 the paint can
    // reach, so that a large cell is rendered only where it shows; repeats:
    // how many repeats the painted path spans, wherever the pass is cut.
    std::shared_ptr<const TileCell> TilingCell(int32_t index, const Mat6& p,
                                               const std::array<double, 4>& seen, double repeats);

    // Pass state outside the graphics state.
    DevPath path_;
    SubPath sub_;
    // Points in path_; past kCompactPathFrom the path moves to huge_, and
    // so does every later point of it.
    size_t pathPoints_ = 0;
    bool compact_ = false;
    CompactPath huge_;
    bool subSpilled_ = false;  // the open subpath's first points are in huge_
    // The path's sample-row crossings so far; full: it reached a bound and
    // takes no more points.
    uint64_t pathCrossings_ = 0;
    uint64_t strokeBound_ = kMaxStrokeCrossings;  // of the clip the path was built in
    bool pathFull_ = false;
    // The path's points when its crossings first passed
    // kMaxStrokeCrossings; SIZE_MAX: not yet.
    size_t strokeFrom_ = SIZE_MAX;
    double startX_ = 0, startY_ = 0;
    bool pendingClip_ = false;
    FillRule clipRule_ = FillRule::kNonZero;
    std::vector<GState> gsStack_;
    size_t droppedSaves_ = 0;
    std::vector<Suspended> progStack_;
    std::vector<Mat6> matStack_;
    std::shared_ptr<const Program> cur_;
    size_t next_ = 0;
    // The program Run began with, and the index of the operator running
    // when it is that program's (memo entries are by that index).
    const Program* root_ = nullptr;
    size_t rootIndex_ = SIZE_MAX;
    // The parser of a program run as it is parsed: it gives the next piece
    // when cur_ runs out.
    std::shared_ptr<PsrContentParser> stream_;
    // Puts the running program aside for one drawn inside it.
    void Suspend(bool type3, bool chained) {
        progStack_.push_back({cur_, next_, type3, chained, std::move(stream_)});
        stream_ = nullptr;
    }
    // The program of form index, parsed once per pass; a form of long
    // content gives an empty program and the stream to run instead.
    std::shared_ptr<const Program> FormProgram(int32_t index, std::shared_ptr<PsrContentParser>& stream);
    std::unordered_map<int32_t, std::shared_ptr<const Program>> forms_;
    // Tiling cells of this pass by pattern and placement; a cell that could
    // not be made is kept as null, so it is not tried again.
    std::map<std::tuple<int32_t, Mat6, std::array<int64_t, 4>>, std::shared_ptr<const TileCell>> cells_;
    int64_t cellsPixels_ = 0;  // pixels of the cells kept in cells_
    // Patterns and placements painted in this pass: a pattern's first paint
    // makes only the part of its cell it reaches.
    std::set<std::pair<int32_t, Mat6>> tiled_;
    // Text state, beside the graphics state. The matrices are left alone
    // by q and Q; the font, its size and the leading are saved and restored
    // with the graphics state, as readers keep them, so a font chosen
    // inside q ... Q or a form does not draw the text after it.
    Mat6 tm_{1, 0, 0, 1, 0, 0};
    Mat6 tlm_{1, 0, 0, 1, 0, 0};
    int32_t font_ = -1;
    double fontSize_ = 12;
    double leading_ = 0;
    struct SavedFont {
        int32_t font;
        double size, leading;
    };
    // One entry per entry of gsStack_.
    std::vector<SavedFont> fontStack_;
    // Per entry of gsStack_, how many saves after the first found the state
    // just as it was saved: a run of q without a change between them (a
    // hostile page nests a million) takes one entry.
    std::vector<size_t> savedAgain_;
    bool SameFont(const SavedFont& f) const {
        return f.font == font_ && f.size == fontSize_ && f.leading == leading_;
    }
    bool SavesAgain() const {
        return !gsStack_.empty() && SameFont(fontStack_.back()) && SameState(gs, gsStack_.back());
    }
    void PushState() {
        if (SavesAgain()) {
            ++savedAgain_.back();
            return;
        }
        gsStack_.push_back(gs);
        fontStack_.push_back({font_, fontSize_, leading_});
        savedAgain_.push_back(0);
    }
    void PopState() {
        font_ = fontStack_.back().font;
        fontSize_ = fontStack_.back().size;
        leading_ = fontStack_.back().leading;
        if (savedAgain_.back() > 0) {
            --savedAgain_.back();
            gs = gsStack_.back();
            return;
        }
        gs = std::move(gsStack_.back());
        gsStack_.pop_back();
        fontStack_.pop_back();
        savedAgain_.pop_back();
    }

    // Text drawing (render_text.cpp).
    struct FontCacheEntry;
    int32_t EffectiveRenderMode() const;
    const RFont* CurrentFont() const;
    Mat6 TextMatrix() const;
    void ShowText(const std::string& s);
    void ShowOutlines(const RFont& font, const std::string& s);
    void ShowBitmaps(const RFont* font, const std::string& s);
    // Painting the glyphs (render_text_paint.cpp): whether glyph shapes are
    // wanted at all in the present render mode, and what is done with them.
    bool GlyphsWanted() const;
    void PaintGlyphPath(const DevPath& path, int32_t mode);
    bool Type3Invisible() const;
    void BlitGlyph(const FtGlyphBitmap& bitmap, double penX, double penY, int32_t mode);
    // Render modes 4 to 7 add the glyphs to a path that clips at ET.
    bool ClipsText() const { return gs.textRender >= 4 && gs.textRender <= 7; }
    void BeginTextObject();
    void AddToTextClip(const DevPath& path);
    void EndTextObject();
    // The parsed procedure of a Type 3 glyph, kept for the pass.
    std::shared_ptr<const Program> Type3Glyph(const RFont& font, uint8_t code);
    size_t BuildType3Content(const RFont& font, const std::string& s, double& adv, Program& out);
    void RunType3(std::shared_ptr<Program> content, size_t glyphs);
    const FontCacheEntry& FontCache(const RFont* font);
    // Parsed Type 3 glyph procedures, by font and code, parsed on first use.
    std::unordered_map<int64_t, std::shared_ptr<const Program>> type3Procs_;
    // Substitute and host programs by font index (-1: no font), looked up
    // once per pass.
    std::unordered_map<int32_t, std::shared_ptr<FontCacheEntry>> fontCache_;
    // Working room reused by every shown string.
    DevPath glyphPath_;
    std::vector<std::vector<Pt>> outlineScratch_;  // a stroked glyph's outline in ems
    std::vector<TextCode> textCodes_;
    std::vector<uint32_t> charCodes_;
    // The glyph shapes of the clipping render modes shown since BT, in
    // device space, and whether any text was shown in such a mode.
    DevPath textClip_;
    size_t textClipPoints_ = 0;
    bool textClipPending_ = false;
    // A glyph of an outline or bitmap font was shown in a clipping mode. Its
    // shape counts even when it adds none (a space, or a glyph off the
    // clip), so the text object clips away all it does not cover.
    bool textClipShown_ = false;
    size_t type3Levels_ = 0;  // Type 3 glyph programs waiting on the program stack
    int64_t type3NestedBudget_ = kMaxNestedType3Glyphs;
};

// An object on the drawing chain for the life of a scope that draws it
// in a nested pass; entered() is false when it was already being drawn.
class ChainLink {
public:
    ChainLink(Renderer& r, Drawn kind, int32_t index, const char* what, const std::string& name)
        : r_(r), entered_(r.EnterChain(kind, index, what, name)) {}
    ~ChainLink() {
        if (entered_) r_.LeaveChain();
    }
    ChainLink(const ChainLink&) = delete;
    ChainLink& operator=(const ChainLink&) = delete;
    bool entered() const { return entered_; }

private:
    Renderer& r_;
    bool entered_;
};

// Paints mesh shading s under ctm onto a blank surface of w x h sub-pixels,
// one per page unit, and tells what its budget counted: the triangles and
// the sub-pixels their boxes visited. Nothing when s fails validation.
struct MeshTally {
    int64_t triangles = 0;
    int64_t work = 0;
};
MeshTally PaintMeshOnSurface(const RShading& s, int32_t w, int32_t h, const Mat6& ctm);

}  // namespace zorva
