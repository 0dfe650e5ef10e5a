// How the renderer paints what its text drawing hands it: glyph outlines and
// bitmaps in the text's paint and render mode, and Type 3 glyphs, whose
// procedures run as content of their own.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "foundation/number_text.h"
#include "render/render_compose.h"
#include "render/render_text.h"
#include "render/renderer.h"

namespace zorva {

namespace {

// A glyph matrix number as six decimals would write it, read back: the
// numbers are the same in every locale.
double SixDecimals(double x) {
    if (!std::isfinite(x)) return 0;
    const std::string text = FloatToFixedInv(x, 6);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc() ? v : 0;
}

PsrOp Keyword(const char* name) {
    PsrOp op;
    op.op = name;
    return op;
}

// Adds the coverage of sub-pixel columns a..b-1 of one bitmap row (row
// holds column a) to the output pixels of acc, whose first pixel starts at
// sub-pixel column base.
void AddCoverageRun(const uint8_t* row, int64_t a, int64_t b, int64_t base, uint32_t* acc) {
    const int64_t off = a - base;
    uint32_t* cell = acc + off / kSub;
    int64_t x = a;
    // The pixel the run starts inside, then whole pixels, then the rest.
    for (int64_t phase = off % kSub; phase != 0 && phase < kSub && x < b; ++phase, ++x) *cell += *row++;
    if (x != a) ++cell;
    static_assert(kSub == 3, "whole pixels are summed three sub-pixels at a time");
    for (; x + kSub <= b; x += kSub, row += kSub) *cell++ += uint32_t{row[0]} + row[1] + row[2];
    for (; x < b; ++x) *cell += *row++;
}

// Opaque Normal paint of weight w (0 < w <= kFullWeight) over pixel p.
inline void CoverOpaqueGlyph(uint8_t* p, const PaintSource& src, uint32_t w) {
    if (w == kFullWeight) {
        p[0] = src.b;
        p[1] = src.g;
        p[2] = src.r;
        p[3] = 255;
    } else {
        CoverOpaque(p, src.r * w, src.g * w, src.b * w, w);
    }
}

// Opaque Normal paint of one colour over white, by weight: text is mostly
// drawn over a page nothing else has painted (or painted white), where a
// glyph pixel's result depends on its weight alone. Entries are filled the
// first time a weight is seen (0: not yet; no result is 0, since a pixel
// over white keeps its colour bytes near 255 until it is nearly opaque).
class OverWhite {
public:
    // Whether the pixel is white, its alpha 0 or 255 (the alpha byte of the
    // result is then the table's or 255).
    static bool Applies(uint32_t v) {
        return (v | 0xff000000u) == 0xffffffffu && (v >> 24 == 0 || v >> 24 == 255);
    }

    // The table of the colour, made or reused for this thread.
    static uint32_t* For(const PaintSource& src) {
        // On the heap, as the glyph cache is: the library's thread-local
        // block is set up whole for every thread, drawing text or not.
        thread_local const std::unique_ptr<std::array<OverWhite, kTables>> tables =
            std::make_unique<std::array<OverWhite, kTables>>();
        thread_local size_t next = 0;
        const uint32_t key = 1u << 24 | uint32_t{src.r} << 16 | uint32_t{src.g} << 8 | src.b;
        for (OverWhite& t : *tables)
            if (t.key_ == key) return t.px_.data();
        OverWhite& t = (*tables)[next];
        next = (next + 1) % kTables;
        t.key_ = key;
        t.px_.fill(0);
        return t.px_.data();
    }

    // Pixel v (white) covered by weight w of the source, through the table.
    static uint32_t Cover(uint32_t* table, const PaintSource& src, uint32_t v, uint32_t w) {
        uint32_t& e = table[w];
        if (e == 0) {
            uint8_t p[4] = {255, 255, 255, 0};
            CoverOpaqueGlyph(p, src, w);
            std::memcpy(&e, p, 4);
        }
        return e | (v & 0xff000000u);
    }

private:
    static constexpr size_t kTables = 4;
    uint32_t key_ = 0;  // 0: no colour yet
    std::array<uint32_t, kFullWeight + 1> px_{};
};

// Composites weight w (0 < w <= kFullWeight) of the source's colour into
// output pixel cell.
struct GlyphPaint {
    Surface& surf;
    const PaintSource& src;
    bool opaque = false;
    bool plain = false;

    void Cover(size_t cell, uint32_t w) const {
        uint8_t* p = surf.px.data() + cell * 4;
        if (opaque) {
            CoverOpaqueGlyph(p, src, w);
        } else if (plain) {
            CoverTranslucent(p, src.r, src.g, src.b, src.alpha * w / kFullWeight);
        } else {
            ComposePx(surf, cell, src, src.r, src.g, src.b, w);
        }
    }
};

// The output-pixel sums of a whole glyph bitmap whose first sub-pixel sits
// phaseX columns and phaseY rows into its pixel.
std::unique_ptr<GlyphSums> SumGlyph(const FtGlyphBitmap& bitmap, int phaseX, int phaseY) {
    auto out = std::make_unique<GlyphSums>();
    out->phaseX = phaseX;
    out->phaseY = phaseY;
    out->cols = (phaseX + bitmap.width - 1) / kSub + 1;
    out->rows = (phaseY + bitmap.rows - 1) / kSub + 1;
    out->sums.assign(static_cast<size_t>(out->cols) * static_cast<size_t>(out->rows), 0);
    const size_t width = static_cast<size_t>(bitmap.width);
    for (int i = 0; i < bitmap.rows; ++i) {
        const uint8_t* row = bitmap.pixels.data() + static_cast<size_t>(i) * width;
        uint16_t* sums = out->sums.data() + static_cast<size_t>((phaseY + i) / kSub) * out->cols;
        int j = 0;
        // The first pixel's columns, then three at a time, then the rest.
        for (; j < bitmap.width && (phaseX + j) % kSub != 0; ++j) sums[0] += row[j];
        uint16_t* cell = sums + (phaseX + j) / kSub;
        for (; j + kSub <= bitmap.width; j += kSub) *cell++ += uint16_t(row[j] + row[j + 1] + row[j + 2]);
        for (; j < bitmap.width; ++j) *cell += row[j];
    }
    return out;
}

// Composites a glyph's coverage (its first pixel at device sub-pixel (x0,
// y0)) in the source's colour: each output pixel sums the sub-pixels of
// the bitmap that the clip shows and is composited once, exactly as a
// Coverage paint fed the same samples composites it, without the page-wide
// row buffer and the per-sample calls that costs. A glyph the clip shows
// whole takes its sums from those kept with it.
void CompositeGlyph(Surface& surf, const PaintSource& src, const ClipRegion& clip, const FtGlyphBitmap& bitmap,
                    int64_t x0, int64_t y0) {
    const bool masked = src.softMask != nullptr;
    const bool backdrop = src.knockout && src.backdrop != nullptr && src.backdrop->size() == surf.Cells() * 4;
    const bool plain = !masked && !backdrop && src.blend <= 1;
    if (plain && !(src.alpha > 0.001)) return;
    const GlyphPaint paint{surf, src, plain && src.alpha >= 0.999, plain};
    if (surf.w <= 0 || surf.h <= 0) return;
    const int64_t xa = std::max({x0, int64_t{clip.x0}, surf.SubX0()});
    const int64_t xb = std::min({x0 + bitmap.width, int64_t{clip.x1}, surf.SubX1()});
    const int64_t ya = std::max({y0, int64_t{clip.y0}, surf.SubY0()});
    const int64_t yb = std::min({y0 + bitmap.rows, int64_t{clip.y1}, surf.SubY1()});
    if (xa >= xb || ya >= yb) return;
    const int64_t ca = (xa - surf.SubX0()) / kSub, cb = (xb - 1 - surf.SubX0()) / kSub;
    const int64_t ra = (ya - surf.SubY0()) / kSub, rb = (yb - 1 - surf.SubY0()) / kSub;
    // A rectangle that cuts the glyph only on pixel edges (a tile's edges)
    // leaves each pixel it shows all of the glyph's sub-pixels there: the
    // glyph's own sums serve those pixels too.
    const auto cutOnPixels = [](int64_t a, int64_t b, int64_t start, int64_t end, int64_t origin) {
        return (a == start || (a - origin) % kSub == 0) && (b == end || (b - origin) % kSub == 0);
    };
    if (clip.IsRect() && cutOnPixels(xa, xb, x0, x0 + bitmap.width, surf.SubX0()) &&
        cutOnPixels(ya, yb, y0, y0 + bitmap.rows, surf.SubY0())) {
        // The glyph's first pixel, off the surface when the cut drops it.
        const auto floorDiv = [](int64_t v) { return v >= 0 ? v / kSub : -((-v + kSub - 1) / kSub); };
        const int64_t gc = floorDiv(x0 - surf.SubX0()), gr = floorDiv(y0 - surf.SubY0());
        const int phaseX = static_cast<int>(x0 - surf.SubX0() - gc * kSub);
        const int phaseY = static_cast<int>(y0 - surf.SubY0() - gr * kSub);
        const GlyphSums* sums = bitmap.sums.Find(phaseX, phaseY);
        std::unique_ptr<GlyphSums> own;
        if (!sums) {
            own = SumGlyph(bitmap, phaseX, phaseY);
            sums = bitmap.sums.Offer(own);
            if (!sums) sums = own.get();
        }
        const int cols = static_cast<int>(cb - ca + 1);
        uint32_t* white = nullptr;
        for (int64_t r = ra; r <= rb; ++r) {
            const uint16_t* row =
                sums->sums.data() + static_cast<size_t>(r - gr) * sums->cols + static_cast<size_t>(ca - gc);
            const size_t rowCell =
                static_cast<size_t>(r) * static_cast<size_t>(surf.w) + static_cast<size_t>(ca);
            if (!paint.opaque) {
                for (int c = 0; c < cols; ++c)
                    if (row[c] != 0) paint.Cover(rowCell + static_cast<size_t>(c), row[c]);
                continue;
            }
            // Opaque Normal paint, the common case, without the dispatch.
            uint8_t* p = surf.px.data() + rowCell * 4;
            if constexpr (std::endian::native == std::endian::little) {
                for (int c = 0; c < cols; ++c, p += 4) {
                    if (row[c] == 0) continue;
                    uint32_t v;
                    std::memcpy(&v, p, 4);
                    if (!OverWhite::Applies(v)) {
                        CoverOpaqueGlyph(p, src, row[c]);
                        continue;
                    }
                    if (white == nullptr) white = OverWhite::For(src);
                    v = OverWhite::Cover(white, src, v, row[c]);
                    std::memcpy(p, &v, 4);
                }
                continue;
            }
            for (int c = 0; c < cols; ++c, p += 4)
                if (row[c] != 0) CoverOpaqueGlyph(p, src, row[c]);
        }
        return;
    }
    const int64_t base = surf.SubX0() + ca * kSub;
    thread_local std::vector<uint32_t> acc;
    acc.assign(static_cast<size_t>(cb - ca + 1), 0);
    const size_t width = static_cast<size_t>(bitmap.width);
    for (int64_t r = ra; r <= rb; ++r) {
        const int64_t top = surf.SubY0() + r * kSub;
        for (int64_t y = std::max(ya, top); y < std::min(yb, top + kSub); ++y) {
            const uint8_t* row = bitmap.pixels.data() + static_cast<size_t>(y - y0) * width;
            if (clip.IsRect()) {
                AddCoverageRun(row + (xa - x0), xa, xb, base, acc.data());
                continue;
            }
            const size_t k = static_cast<size_t>(y - clip.y0);
            for (uint32_t i = clip.rowStart[k]; i < clip.rowStart[k + 1]; i += 2) {
                const int64_t a = std::max<int64_t>(clip.runs[i], xa);
                const int64_t b = std::min<int64_t>(clip.runs[i + 1], xb);
                if (clip.runs[i] >= xb) break;
                if (a < b) AddCoverageRun(row + (a - x0), a, b, base, acc.data());
            }
        }
        const size_t rowCell = static_cast<size_t>(r) * static_cast<size_t>(surf.w);
        for (size_t c = 0; c < acc.size(); ++c) {
            const uint32_t w = std::min(acc[c], kFullWeight);
            if (w == 0) continue;
            acc[c] = 0;
            paint.Cover(rowCell + static_cast<size_t>(ca) + c, w);
        }
    }
}

// Rectangles of the sub-pixels a glyph bitmap covers at least half, rows
// ro..r1-1 and columns c0..c1-1 of the device only; (x0, y0) is the device
// position of its first pixel.
void AppendCoverage(const FtGlyphBitmap& bitmap, int64_t x0, int64_t y0, int64_t r0, int64_t r1, int64_t c0,
                    int64_t c1, DevPath& out) {
    const size_t width = static_cast<size_t>(bitmap.width);
    const int64_t rowLo = std::max<int64_t>(0, r0 - y0), rowHi = std::min<int64_t>(bitmap.rows, r1 - y0);
    const int64_t colLo = std::max<int64_t>(0, c0 - x0), colHi = std::min<int64_t>(bitmap.width, c1 - x0);
    for (int64_t i = rowLo; i < rowHi; ++i) {
        const uint8_t* row = bitmap.pixels.data() + static_cast<size_t>(i) * width;
        const double top = static_cast<double>(y0 + i), bottom = top + 1;
        for (int64_t a = colLo; a < colHi;) {
            if (row[a] < 128) {
                ++a;
                continue;
            }
            int64_t b = a;
            while (b < colHi && row[b] >= 128) ++b;
            const double left = static_cast<double>(x0 + a), right = static_cast<double>(x0 + b);
            SubPath rect;
            rect.pts = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
            rect.closed = true;
            out.push_back(std::move(rect));
            a = b;
        }
    }
}

// Operators a d1 glyph ignores: it is a shape, painted in the colour of the
// text that shows it.
bool SetsColour(const std::string& op) {
    static const char* const kOps[] = {"g", "G", "rg", "RG", "k", "K", "cs", "CS", "sc", "scn", "SC", "SCN"};
    for (const char* name : kOps)
        if (op == name) return true;
    return false;
}

bool InlineImageMask(const PsrOp& op) {
    for (size_t i = 0; i + 1 < op.operands.size(); i += 2) {
        const std::string& key = op.operands[i].str;
        if (op.operands[i].kind == kPsrName && (key == "IM" || key == "ImageMask"))
            return op.operands[i + 1].kind == kPsrBool && op.operands[i + 1].boolValue;
    }
    return false;
}

// Points the glyphs of one text object may add to the clip; past them a
// hostile run of glyphs adds no more.
constexpr size_t kMaxTextClipPoints = size_t{1} << 22;

size_t PointsOf(const DevPath& path) {
    size_t n = 0;
    for (const SubPath& sub : path) n += sub.pts.size();
    return n;
}

}  // namespace

bool Renderer::GlyphsWanted() const { return ClipsText() || EffectiveRenderMode() != 3; }

void Renderer::BeginTextObject() {
    textClip_.clear();
    textClipPoints_ = 0;
    textClipPending_ = false;
    textClipShown_ = false;
}

void Renderer::AddToTextClip(const DevPath& path) {
    const size_t points = PointsOf(path);
    if (points > kMaxTextClipPoints - textClipPoints_) return;
    textClipPoints_ += points;
    textClip_.insert(textClip_.end(), path.begin(), path.end());
}

void Renderer::EndTextObject() {
    // Glyphs shown in a clipping mode clip together, from ET on.
    if (textClipPending_ && (!textClip_.empty() || textClipShown_))
        gs.clip = IntersectClip(gs.clip, textClip_, FillRule::kNonZero);
    BeginTextObject();
}

// Invisible text (mode 3, and mode 7, whose glyphs add nothing to the clip
// when they are Type 3) only advances: readers run no glyph procedure.
bool Renderer::Type3Invisible() const {
    const int32_t mode = EffectiveRenderMode();
    return mode == 3 || mode == 7;
}

void Renderer::ShowString(const std::string& s) {
    if (ClipsText()) textClipPending_ = true;
    const RFont* font = CurrentFont();
    if (font == nullptr || !font->IsType3) {
        ShowText(s);
        return;
    }
    auto content = std::make_shared<Program>();
    double adv = 0;
    const size_t glyphs = BuildType3Content(*font, s, adv, *content);
    tm_ = MatMul({1, 0, 0, 1, adv, 0}, tm_);
    if (!Type3Invisible()) RunType3(std::move(content), glyphs);
}

void Renderer::ShowTextArray(const PsrOperand& array) {
    if (ClipsText()) textClipPending_ = true;
    const RFont* font = CurrentFont();
    if (font != nullptr && font->IsType3) {
        auto content = std::make_shared<Program>();
        double adv = 0;
        size_t glyphs = 0;
        for (const PsrOperand& item : array.items) {
            if (item.kind == kPsrNumber) {
                adv += -item.num / 1000 * fontSize_ * gs.hScale;
            } else if (item.kind == kPsrString) {
                glyphs += BuildType3Content(*font, item.str, adv, *content);
            }
        }
        tm_ = MatMul({1, 0, 0, 1, adv, 0}, tm_);
        if (!Type3Invisible()) RunType3(std::move(content), glyphs);
        return;
    }
    const bool vertical = font != nullptr && font->Vertical;
    for (const PsrOperand& item : array.items) {
        if (item.kind == kPsrNumber) {
            // Horizontal shifts are scaled as the glyphs' advances are.
            const double t = -item.num / 1000 * fontSize_ * (vertical ? 1 : gs.hScale);
            tm_ = MatMul(vertical ? Mat6{1, 0, 0, 1, 0, t} : Mat6{1, 0, 0, 1, t, 0}, tm_);
        } else if (item.kind == kPsrString) {
            ShowText(item.str);
        }
    }
}

void Renderer::PaintGlyphPath(const DevPath& path, int32_t mode) {
    if (ClipsText()) AddToTextClip(path);
    if (mode == 0 || mode == 2) {
        if (gs.fillPat >= 0) {
            PaintPattern(path, FillRule::kNonZero, true);
        } else if (!gs.fillPatMissing) {
            Paint(path, FillRule::kNonZero, gs.fill, gs.fillAlpha);
        }
    }
    if ((mode == 1 || mode == 2) && (gs.strokePat >= 0 || !gs.strokePatMissing)) {
        DevPath closed = path;
        for (SubPath& sub : closed) {
            if (sub.pts.size() >= 2) sub.pts.push_back(sub.pts.front());
            sub.closed = true;
        }
        const DevPath outline = StrokeOfPath(closed);
        if (gs.strokePat >= 0) {
            PaintPattern(outline, FillRule::kNonZero, false);
        } else {
            Paint(outline, FillRule::kNonZero, gs.stroke, gs.strokeAlpha);
        }
    }
}

void Renderer::BlitGlyph(const FtGlyphBitmap& bitmap, double penX, double penY, int32_t mode) {
    if (!bitmap.ok || bitmap.width <= 0 || bitmap.rows <= 0) return;
    if (mode == 3 && !ClipsText()) return;
    if (bitmap.pixels.size() < static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.rows)) return;
    const ClipRegion& clip = *gs.clip;
    // Pens this far out are off every surface, and their sums stay in range.
    constexpr double kFarOut = 1e12;
    if (clip.Empty() || !(std::fabs(penX) < kFarOut) || !(std::fabs(penY) < kFarOut)) return;
    const int64_t x0 = RoundHalfEven(penX) + bitmap.left;
    const int64_t y0 = RoundHalfEven(penY) - bitmap.top;
    // Off the clip altogether; past this test the positions fit in 32 bits.
    if (x0 >= clip.x1 || y0 >= clip.y1 || x0 + bitmap.width <= clip.x0 || y0 + bitmap.rows <= clip.y0) return;
    if (ClipsText()) {
        DevPath shape;
        AppendCoverage(bitmap, x0, y0, clip.y0, clip.y1, clip.x0, clip.x1, shape);
        AddToTextClip(shape);
    }
    if (mode == 3) return;
    const bool stroke = mode == 1;
    if ((stroke ? gs.strokePat : gs.fillPat) >= 0) {
        // A pattern paints through the glyph's shape.
        DevPath shape;
        AppendCoverage(bitmap, x0, y0, clip.y0, clip.y1, clip.x0, clip.x1, shape);
        if (!shape.empty()) PaintPattern(shape, FillRule::kNonZero, !stroke);
        return;
    }
    if (stroke ? gs.strokePatMissing : gs.fillPatMissing) return;
    const Rgb8 colour = stroke ? gs.stroke : gs.fill;
    const double alpha = stroke ? gs.strokeAlpha : gs.fillAlpha;
    CompositeGlyph(surf, SourceFor(colour, alpha), clip, bitmap, x0, y0);
}

std::shared_ptr<const Program> Renderer::Type3Glyph(const RFont& font, uint8_t code) {
    std::shared_ptr<const Program>& proc = type3Procs_[static_cast<int64_t>(font_) * 256 + code];
    if (proc) return proc;
    Program ops = PsrContentParser(font.Type3Procs[code]).Parse();
    const auto first =
        std::find_if(ops.begin(), ops.end(), [](const PsrOp& op) { return op.op == "d0" || op.op == "d1"; });
    if (first != ops.end() && first->op == "d1") {
        // A shape only: its colours and its images other than masks are
        // ignored, so it paints in the colour of the text.
        const auto ignored = [this](const PsrOp& op) {
            if (SetsColour(op.op)) return true;
            if (op.op == "INLINE_IMAGE") return !InlineImageMask(op);
            if (op.op != "Do" || op.operands.empty()) return false;
            const int32_t image = FindImg(op.operands[0].str);
            return image >= 0 && !res->Images[static_cast<size_t>(image)].Stencil;
        };
        ops.erase(std::remove_if(ops.begin(), ops.end(), ignored), ops.end());
    }
    proc = std::make_shared<const Program>(std::move(ops));
    return proc;
}

size_t Renderer::BuildType3Content(const RFont& font, const std::string& s, double& adv, Program& out) {
    const double fs = fontSize_, th = gs.hScale;
    const RMatrix& fm = font.FontMatrix;
    const Mat6 glyphSpace{fm[0], fm[1], fm[2], fm[3], fm[4], fm[5]};
    size_t glyphs = 0;
    for (char ch : s) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c < font.Type3Procs.size() && !font.Type3Procs[c].empty()) {
            const std::shared_ptr<const Program> proc = Type3Glyph(font, c);
            // The glyph matrix: font matrix, then the font size, horizontal
            // scaling and rise, the advance so far and the text matrix, each
            // number as six decimals give it.
            const Mat6 g = MatMul(MatMul(glyphSpace, {fs * th, 0, 0, fs, 0, gs.rise}),
                                  MatMul({1, 0, 0, 1, adv, 0}, tm_));
            out.push_back(Keyword("q"));
            PsrOp cm = Keyword("cm");
            cm.operands.resize(6);
            for (size_t i = 0; i < 6; ++i) {
                cm.operands[i].kind = kPsrNumber;
                cm.operands[i].num = SixDecimals(g[i]);
            }
            out.push_back(std::move(cm));
            out.insert(out.end(), proc->begin(), proc->end());
            out.push_back(Keyword("Q"));
            ++glyphs;
        }
        const int64_t j = static_cast<int64_t>(c) - font.FirstChar;
        const double width = j < 0 ? 0
                             : static_cast<uint64_t>(j) < font.Type3Widths.size()
                                 ? font.Type3Widths[static_cast<size_t>(j)]
                             : font.Type3Widths.empty() && static_cast<uint64_t>(j) < font.Widths.size()
                                 ? font.Widths[static_cast<size_t>(j)]
                                 : 0;
        adv += (width * fm[0] * fs + gs.charSpacing + (c == 32 ? gs.wordSpacing : 0)) * th;
    }
    return glyphs;
}

void Renderer::RunType3(std::shared_ptr<Program> content, size_t glyphs) {
    if (content->empty()) return;
    const std::string& fontName = res->Fonts[static_cast<size_t>(font_)].Name;
    if (progStack_.size() >= kMaxProgramStack) {
        CutTooDeep("Type 3 font", fontName);
        return;
    }
    if (type3Levels_ > 0) {
        // Glyphs drawn inside glyphs share one budget per pass.
        if (glyphs > static_cast<uint64_t>(type3NestedBudget_)) {
            type3NestedBudget_ = 0;
            return;
        }
        type3NestedBudget_ -= static_cast<int64_t>(glyphs);
    }
    if (!EnterChain(Drawn::kType3, font_, "Type 3 font", fontName)) return;
    Suspend(true, true);
    ++type3Levels_;
    PushState();
    matStack_.push_back(baseMatrix);
    cur_ = std::move(content);
    next_ = 0;
}

}  // namespace zorva
