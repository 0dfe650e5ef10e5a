#include "render/render_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "foundation/glyph_settings.h"
#include "foundation/number_text.h"
#include "render/cp1252_units.h"
#include "render/render_compose.h"
#include "render/renderer.h"
#include "render/substitute_programs.h"

namespace zorva {

namespace {

// Glyph bitmaps beyond this em (sub-pixels) are not drawn: one would take
// hundreds of megabytes, and outlines draw the fonts that reach such sizes.
constexpr double kMaxBitmapEm = 8192;
// Codespace ranges are at most four bytes long.
constexpr size_t kMaxCodeBytes = 4;

// The byte length of the code at the front of bytes: the shortest prefix
// after which the CMap starts a second code, less one byte.
size_t CodeLengthAt(const TPredefCMap& map, std::string_view bytes) {
    const size_t limit = std::min(bytes.size(), kMaxCodeBytes + 1);
    for (size_t n = 2; n <= limit; ++n)
        if (CMapSplitCodes(map, bytes.substr(0, n)).size() >= 2) return n - 1;
    return std::min(bytes.size(), kMaxCodeBytes);
}

// The CIDs a CMap gives the bytes; unmapped codes are left out. Word
// spacing needs to know which CIDs came from the single byte 32, so the
// codes are then split one at a time.
void DecodeCMapCodes(const TPredefCMap& map, std::string_view bytes, bool wantSpaces,
                     std::vector<TextCode>& out) {
    if (!wantSpaces) {
        for (uint16_t cid : CMapDecodeToCIDs(map, bytes)) out.push_back({cid, false});
        return;
    }
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = std::max<size_t>(1, CodeLengthAt(map, bytes.substr(i)));
        uint32_t code = 0;
        for (size_t k = 0; k < length; ++k) code = (code << 8) | static_cast<uint8_t>(bytes[i + k]);
        const int32_t cid = CMapCodeToCID(map, code);
        if (cid >= 0 && cid <= 0xFFFF) out.push_back({static_cast<uint32_t>(cid), length == 1 && code == 32});
        i += length;
    }
}

// Codes of a glyph-index or CID run: CMap CIDs, else big-endian byte pairs
// (an odd last byte is ignored).
void DecodeWideCodes(const RFont& font, std::string_view s, bool wantSpaces, std::vector<TextCode>& out) {
    out.clear();
    if (font.HasCMap) {
        DecodeCMapCodes(font.CMap, s, wantSpaces, out);
        return;
    }
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(
            {static_cast<uint32_t>(static_cast<uint8_t>(s[i])) << 8 | static_cast<uint8_t>(s[i + 1]), false});
}

// Vertical metrics of a CID in text units (font size applied): the pen
// moves by w1y; the glyph's horizontal origin sits (vx, vy) before the pen.
struct VerticalMetric {
    double w1y = 0;
    double vx = 0;
    double vy = 0;
    bool ownVx = false;  // false: vx is half the horizontal advance
};

VerticalMetric VerticalMetricOf(const RFont& font, uint32_t cid, double fs) {
    VerticalMetric m;
    for (const RVMetric& r : font.W2) {
        if (cid < r.First || cid > r.Last) continue;
        m.w1y = r.W1y / 1000.0 * fs;
        m.vx = r.Vx / 1000.0 * fs;
        m.vy = r.Vy / 1000.0 * fs;
        m.ownVx = true;
        return m;
    }
    m.w1y = font.DW2[1] / 1000.0 * fs;
    m.vy = font.DW2[0] / 1000.0 * fs;
    return m;
}

// What a glyph that is not drawn stands for.
const FtGlyphBitmap kNoGlyph{};

// Device pixels are drawn as 3 x 3 sub-pixels and then averaged.
constexpr double kSubPerPixel = 3;

// How a line of text lies on the device: along the rows, along the
// columns, or neither.
enum class TextRun { kRows, kColumns, kSlanted };

// The run of text whose baseline goes (bx, by) on the device.
TextRun RunOf(double bx, double by) {
    if (std::fabs(by) <= 1e-9 * std::fabs(bx)) return TextRun::kRows;
    if (std::fabs(bx) <= 1e-9 * std::fabs(by)) return TextRun::kColumns;
    return TextRun::kSlanted;
}

// A glyph's pen (device sub-pixels, y down) moved where readers put it:
// along the baseline, to the nearest quarter pixel for glyphs under 24
// pixels, the nearest half pixel under 48 and the nearest pixel from there
// on; across a baseline that follows the rows or the columns, to the
// nearest pixel, so that the line sits on one pixel row or column.
// emPixels is the glyph's size in device pixels.
void SnapPen(double& x, double& y, double emPixels, TextRun run) {
    constexpr double kFar = 1e12;
    if (!(std::fabs(x) < kFar) || !(std::fabs(y) < kFar)) return;
    const double step = emPixels >= 48 ? 1 : emPixels >= 24 ? 0.5 : 0.25;
    auto snap = [&](double v, double to) {
        return std::floor(v / kSubPerPixel / to + 0.5) * to * kSubPerPixel;
    };
    x = snap(x, run == TextRun::kColumns ? 1 : step);
    y = snap(y, run == TextRun::kRows ? 1 : step);
}

// The part of a pen that a blit at a whole sub-pixel leaves out, y up as
// the rasterizer takes it.
GlyphShift PenFraction(double x, double y) {
    constexpr double kFar = 1e12;
    if (!(std::fabs(x) < kFar) || !(std::fabs(y) < kFar)) return {};
    return {x - static_cast<double>(RoundHalfEven(x)), -(y - static_cast<double>(RoundHalfEven(y)))};
}

// What the rasterizer is asked for one glyph, in full: equal asks give
// the same bitmap. The program is known by its address while it lives.
struct GlyphAsk {
    const std::string* program = nullptr;
    uint64_t glyph = 0;  // by index: bit 63 set; by character: raw code << 32 | character
    double size = 0;
    GlyphTransform transform;
    GlyphShift shift;
    bool soft = true;

    bool Same(const GlyphAsk& o) const {
        return program == o.program && glyph == o.glyph && size == o.size && transform.xx == o.transform.xx &&
               transform.xy == o.transform.xy && transform.yx == o.transform.yx &&
               transform.yy == o.transform.yy && shift.x == o.shift.x && shift.y == o.shift.y &&
               soft == o.soft;
    }
};

// The glyphs a thread drew last: text repeats a few glyphs at a few pen
// fractions, band after band and page after page, and these are found
// again without the rasterizer's lock and its process-wide cache. A slot
// holds its program weakly, so that it keeps no program alive, and an
// address freed and reused for another program is never taken for the
// old one; a cleared rasterizer cache empties the slots too.
// A found glyph is handed out by address, without touching its reference
// count: it stays in its slot until the next Keep, and while one is being
// drawn (Lent) the paints that drawing runs (text in a pattern) keep
// nothing, so the glyph in hand is never pushed out under it.
class RecentGlyphs {
public:
    class Lent {
    public:
        explicit Lent(RecentGlyphs& r) : r_(r) { ++r_.lent_; }
        ~Lent() { --r_.lent_; }
        Lent(const Lent&) = delete;
        Lent& operator=(const Lent&) = delete;

    private:
        RecentGlyphs& r_;
    };

    const KeptGlyph* Find(const GlyphAsk& ask, uint64_t generation) const {
        const size_t at = SetOf(ask);
        for (const size_t i : {at, at + 1}) {
            const Slot& slot = slots_[i];
            if (slot.glyph && slot.generation == generation && slot.ask.Same(ask) && !slot.program.expired())
                return &slot.glyph;
        }
        return nullptr;
    }
    // Two slots make a set: the newest glyph takes the first, the one it
    // pushes out moves to the second.
    void Keep(const GlyphAsk& ask, const std::shared_ptr<const std::string>& program, uint64_t generation,
              KeptGlyph glyph) {
        // Big glyphs are rare and would hold much memory past the
        // rasterizer's bound.
        if (glyph->pixels.size() > kMaxGlyphBytes || lent_ > 0) return;
        const size_t at = SetOf(ask);
        Slot& slot = slots_[at];
        slots_[at + 1] = std::move(slot);
        slot.ask = ask;
        slot.program = program;
        slot.generation = generation;
        slot.glyph = std::move(glyph);
    }

private:
    static constexpr size_t kSlots = 1024;
    static constexpr size_t kMaxGlyphBytes = 8192;
    // The first slot of the ask's set.
    static size_t SetOf(const GlyphAsk& ask) {
        uint64_t h = ask.glyph * 0x9E3779B97F4A7C15ull;
        h ^= reinterpret_cast<uintptr_t>(ask.program) * 0xD6E8FEB86659FD93ull;
        h ^= std::bit_cast<uint64_t>(ask.shift.x) * 0xBF58476D1CE4E5B9ull;
        h ^= std::bit_cast<uint64_t>(ask.shift.y) * 0x94D049BB133111EBull;
        h ^= std::bit_cast<uint64_t>(ask.size);
        return static_cast<size_t>((h ^ h >> 29) * 0xBF58476D1CE4E5B9ull >> 54) % kSlots & ~size_t{1};
    }
    struct Slot {
        GlyphAsk ask;
        std::weak_ptr<const std::string> program;
        uint64_t generation = 0;
        KeptGlyph glyph;
    };
    std::array<Slot, kSlots> slots_;
    int lent_ = 0;
};

RecentGlyphs& ThreadRecentGlyphs() {
    // On the heap, made on first use: the library's thread-local block is
    // set up whole for every thread that touches any thread-local of it, so
    // slots held in the block would cost each importing or saving thread too.
    thread_local const std::unique_ptr<RecentGlyphs> recent = std::make_unique<RecentGlyphs>();
    return *recent;
}

// Where the glyphs of one program at one size and transform put their
// bitmaps, by the shown byte: a tile passes by most of a page's glyphs
// near it, and one whose bitmap was seen before and misses the clip by
// a margin is passed by without snapping its pen or finding its bitmap.
// A byte's box holds the glyph it was measured for (the ask's glyph
// number), so it serves no other font's reading of the byte; it is the
// union of the bitmaps seen at the pen fractions drawn so far.
class GlyphReach {
public:
    struct Box {
        uint64_t glyph = 0;
        bool known = false;
        bool empty = false;                      // nothing drawn at any pen
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // sub-pixels from the rounded pen, y down
    };

    // The table of the ask's program, size and transform on this thread.
    static GlyphReach& For(const FontProgram& program, double size, const GlyphTransform& transform,
                           bool soft, uint64_t generation) {
        thread_local std::array<std::unique_ptr<GlyphReach>, kTables> tables;
        thread_local size_t next = 0;
        // The table found last first: runs of one font follow each other.
        thread_local size_t last = 0;
        if (tables[last] && tables[last]->Serves(program, size, transform, soft, generation))
            return *tables[last];
        for (size_t i = 0; i < kTables; ++i)
            if (tables[i] && tables[i]->Serves(program, size, transform, soft, generation)) {
                last = i;
                return *tables[i];
            }
        last = next;
        std::unique_ptr<GlyphReach>& t = tables[next];
        next = (next + 1) % kTables;
        if (!t) t = std::make_unique<GlyphReach>();
        t->program_ = program.Bytes;
        t->programAt_ = program.Bytes.get();
        t->size_ = size;
        t->transform_ = transform;
        t->soft_ = soft;
        t->generation_ = generation;
        t->boxes_.fill(Box{});
        return *t;
    }

    // True when the glyph of byte b (ask glyph number glyph) with its pen
    // near (x, y), before snapping, is known to put nothing on the clip.
    bool Misses(uint8_t b, uint64_t glyph, double x, double y, const ClipRegion& clip) const {
        const Box& box = boxes_[b];
        if (!box.known || box.glyph != glyph) return false;
        if (box.empty) return true;
        return x + box.x0 - kSlack >= clip.x1 || y + box.y0 - kSlack >= clip.y1 ||
               x + box.x1 + kSlack <= clip.x0 || y + box.y1 + kSlack <= clip.y0;
    }

    // The bitmap drawn for byte b (null or empty: nothing drawn).
    void Note(uint8_t b, uint64_t glyph, const FtGlyphBitmap* bitmap) {
        Box& box = boxes_[b];
        if (!box.known || box.glyph != glyph) {
            box = Box{};
            box.known = true;
            box.glyph = glyph;
            box.empty = true;
        }
        if (bitmap == nullptr || bitmap->width <= 0 || bitmap->rows <= 0) return;
        const int32_t x0 = bitmap->left, x1 = x0 + bitmap->width, y0 = -bitmap->top, y1 = y0 + bitmap->rows;
        if (box.empty) {
            box.empty = false;
            box.x0 = x0, box.x1 = x1, box.y0 = y0, box.y1 = y1;
            return;
        }
        box.x0 = std::min(box.x0, x0);
        box.x1 = std::max(box.x1, x1);
        box.y0 = std::min(box.y0, y0);
        box.y1 = std::max(box.y1, y1);
    }

private:
    static constexpr size_t kTables = 8;
    // Sub-pixels a box may be off: the pen's snap and rounding move it by
    // two at most and another pen fraction moves the bitmap by one; three
    // pixels cover both with room to spare.
    static constexpr double kSlack = 3 * kSub;

    bool Serves(const FontProgram& program, double size, const GlyphTransform& transform, bool soft,
                uint64_t generation) const {
        // Owned alike: the same program, while this table's hold on its
        // owner keeps the owner's address from being taken by another. The
        // owner is alive (the caller holds it), so the address the table
        // was made for is still the one it holds, and no count is touched.
        return size_ == size && programAt_ == program.Bytes.get() && transform_.xx == transform.xx &&
               transform_.xy == transform.xy && transform_.yx == transform.yx &&
               transform_.yy == transform.yy && soft_ == soft && generation_ == generation &&
               !program_.owner_before(program.Bytes) && !program.Bytes.owner_before(program_);
    }

    std::weak_ptr<const std::string> program_;
    const std::string* programAt_ = nullptr;  // what program_ points at
    double size_ = 0;
    GlyphTransform transform_;
    bool soft_ = true;
    uint64_t generation_ = 0;
    std::array<Box, 256> boxes_{};
};

}  // namespace

void DecodeCp1252Codes(std::string_view s, std::vector<uint32_t>& out) {
    // Each byte's unit, or kUnmapped where the code page lacks the byte:
    // read once, so that a run's bytes cost a load each.
    constexpr uint32_t kUnmapped = uint32_t{1} << 31;
    static const std::array<uint32_t, 256> kUnits = [] {
        std::array<uint32_t, 256> units{};
        for (size_t b = 0; b < units.size(); ++b) {
            char16_t unit = 0;
            units[b] = Cp1252Unit(static_cast<uint8_t>(b), unit) ? uint32_t{unit} : kUnmapped;
        }
        return units;
    }();
    // A string past int range, or one with a byte the code page lacks, does
    // not convert: its bytes are the codes.
    out.resize(s.size());
    bool converts = s.size() <= static_cast<size_t>(INT_MAX);
    for (size_t i = 0; converts && i < s.size(); ++i) {
        const uint32_t unit = kUnits[static_cast<uint8_t>(s[i])];
        converts = unit != kUnmapped;
        out[i] = unit;
    }
    if (converts) return;
    for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<uint8_t>(s[i]);
}

struct Renderer::FontCacheEntry {
    SubstituteProgram substitute;
    FontProgram cjk;
};

const RFont* Renderer::CurrentFont() const {
    if (font_ < 0 || static_cast<size_t>(font_) >= res->Fonts.size()) return nullptr;
    return &res->Fonts[static_cast<size_t>(font_)];
}

int32_t Renderer::EffectiveRenderMode() const {
    const int32_t m = gs.textRender;
    // The clipping modes 4 to 7 paint as 0 to 3 and leave the clip alone.
    return m >= 1 && m <= 7 ? (m & 3) : 0;
}

Mat6 Renderer::TextMatrix() const { return MatMul(MatMul({gs.hScale, 0, 0, 1, 0, gs.rise}, tm_), gs.ctm); }

const Renderer::FontCacheEntry& Renderer::FontCache(const RFont* font) {
    std::shared_ptr<FontCacheEntry>& slot = fontCache_[font ? font_ : -1];
    if (!slot) {
        slot = std::make_shared<FontCacheEntry>();
        const std::string family = font && !font->Family.empty() ? font->Family : std::string("Arial");
        const int32_t style = font ? (font->Bold ? 1 : 0) | (font->Italic ? 2 : 0) : 0;
        if (font && font->UnicodeSubstitute) {
            slot->cjk = SubstituteProgramFor(family, style).program;
        } else if (font && font->HostCIDFont && !font->HasProgram) {
            slot->cjk = HostCJKProgram(family);
        } else {
            slot->substitute = SubstituteProgramFor(family, style);
        }
    }
    return *slot;
}

void Renderer::ShowText(const std::string& s) {
    if (s.empty()) return;
    const RFont* font = CurrentFont();
    if (ClipsText() && (font == nullptr || !font->IsType3)) textClipShown_ = true;
    // Filled text of an outline font with a usable program is drawn as
    // readers draw it, by the rasterizer; strokes need the outlines.
    if (font != nullptr && font->HasOutlines && !(font->FillsByIndex && EffectiveRenderMode() == 0)) {
        ShowOutlines(*font, s);
    } else if (font == nullptr || !font->IsType3) {
        ShowBitmaps(font, s);
    }
}

void Renderer::ShowOutlines(const RFont& font, const std::string& s) {
    std::vector<TextCode>& codes = textCodes_;
    codes.clear();
    const bool byteCodes = font.Glyphs.size() <= 256;
    if (byteCodes) {
        for (char c : s) codes.push_back({static_cast<uint8_t>(c), c == ' '});
    } else {
        DecodeWideCodes(font, s, gs.wordSpacing != 0, codes);
    }
    const double fs = fontSize_;
    const double k = fs / (font.UnitsPerEm > 0 ? font.UnitsPerEm : 1000);
    const int32_t mode = EffectiveRenderMode();
    const Mat6 m = TextMatrix();
    // Text space to device sub-pixels.
    const double A = m[0] * scaleX, C = m[2] * scaleX, E = (m[4] - originX) * scaleX;
    const double B = -m[1] * scaleY, D = -m[3] * scaleY, F = devH - (m[5] - originY) * scaleY;
    const bool vertical = font.Vertical;
    double penX = 0, penY = 0;
    for (const TextCode& tc : codes) {
        const uint32_t c = tc.code;
        const double w0 = c < font.Advances.size() && font.Glyphs.Made(c) ? font.Advances[c] * k : 0;
        double gx = penX, gy = penY;
        VerticalMetric vm;
        if (vertical) {
            vm = VerticalMetricOf(font, c, fs);
            gx -= vm.ownVx ? vm.vx : w0 / 2;
            gy -= vm.vy;
        }
        if (GlyphsWanted() && c < font.Glyphs.size() && !font.Glyphs[c].empty()) {
            const double ex = A * gx + C * gy + E, ey = B * gx + D * gy + F;
            const double ax = A * k, cx = C * k, by = B * k, dy = D * k;
            glyphPath_.resize(font.Glyphs[c].size());
            size_t used = 0;
            double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
            for (const RGlyphContour& contour : font.Glyphs[c]) {
                if (contour.size() < 3) continue;
                SubPath& sub = glyphPath_[used++];
                sub.closed = false;
                sub.pts.clear();
                for (const RGlyphPt& p : contour) {
                    const Pt d{ax * p.x + cx * p.y + ex, by * p.x + dy * p.y + ey};
                    x0 = std::min(x0, d.x);
                    x1 = std::max(x1, d.x);
                    y0 = std::min(y0, d.y);
                    y1 = std::max(y1, d.y);
                    sub.pts.push_back(d);
                }
            }
            glyphPath_.resize(used);
            // Glyphs off the clip (the other tiles of a page) cost no scan;
            // a stroke reaches beyond the outline by its miters at most.
            double reach = 1;
            if (mode != 0) {
                const StrokeStyle style = CurrentStrokeStyle();
                reach += style.halfWidth * std::max(style.miterLimit, 2.0);
            }
            const ClipRegion& clip = *gs.clip;
            const bool visible = !(x1 + reach < clip.x0 || x0 - reach > clip.x1 || y1 + reach < clip.y0 ||
                                   y0 - reach > clip.y1);
            if (used > 0 && visible) PaintGlyphPath(glyphPath_, mode);
        }
        const double spacing = gs.charSpacing + (tc.space ? gs.wordSpacing : 0);
        if (vertical) {
            penY += vm.w1y + spacing;
        } else {
            penX += w0 + spacing;
        }
    }
    tm_ = MatMul(vertical ? Mat6{1, 0, 0, 1, 0, penY} : Mat6{1, 0, 0, 1, penX * gs.hScale, 0}, tm_);
}

void Renderer::ShowBitmaps(const RFont* font, const std::string& s) {
    const double fs = fontSize_;
    const int32_t mode = EffectiveRenderMode();
    const Mat6 m = TextMatrix();
    // Text space to device sub-pixels, y down: the pen of a text-space
    // offset (x, y) sits at (devX + A x + C y, devY + B x + D y).
    const double A = m[0] * scaleX, B = -m[1] * scaleY, C = m[2] * scaleX, D = -m[3] * scaleY;
    const double devX = (m[4] - originX) * scaleX, devY = devH - (m[5] - originY) * scaleY;
    // FreeType draws at a whole pixel em; the glyph transform takes the
    // text matrix (horizontal scaling, rotation, skew, flips) and the rest
    // of the size, y up as the font has it.
    // A negative size turns the glyphs over, through the transform.
    const double px = std::max(1.0, std::hypot(C, D) * std::fabs(fs));
    const int em = GlyphPixelEm(px);
    const double k = em > 0 ? fs / em : 0;
    const GlyphTransform transform{A * k, C * k, -B * k, -D * k};
    const double alongEm = std::hypot(A, B) * std::fabs(fs);
    const bool drawable =
        em > 0 && alongEm <= kMaxBitmapEm && px <= kMaxBitmapEm && std::isfinite(A + B + C + D);
    const double tc = gs.charSpacing, tw = gs.wordSpacing;
    auto penX = [&](double x, double y) { return devX + A * x + C * y; };
    auto penY = [&](double x, double y) { return devY + B * x + D * y; };
    const double emPixels = std::sqrt(std::fabs(A * D - B * C)) * std::fabs(fs) / kSubPerPixel;
    const TextRun run = RunOf(A, B);

    enum class Row { kChar, kIndex, kCid };
    Row row = Row::kChar;
    FontProgram program;
    bool rawCodes = false;
    if (font != nullptr && font->FillsByIndex) {
        program = font->Program;
    } else if (font != nullptr && font->SingleByte) {
        if (font->HasProgram && !font->Program.Empty()) {
            program = font->Program;
        } else {
            const SubstituteProgram& sub = FontCache(font).substitute;
            program = sub.program;
            rawCodes = sub.rawCodes;
        }
    } else if (font != nullptr && font->HasProgram) {
        row = Row::kIndex;
        program = font->Program;
    } else if (font != nullptr && font->HostCIDFont) {
        row = Row::kCid;
        program = FontCache(font).cjk;
    } else {
        const SubstituteProgram& sub = FontCache(font).substitute;
        program = sub.program;
        rawCodes = sub.rawCodes;
    }
    // Host symbol and CJK programs stand in for fonts they may not cover:
    // a character they have no glyph for is left out, not drawn as their
    // empty-glyph box.
    const bool skipMissing = rawCodes || row == Row::kCid;
    // Stroked text follows the glyph's outline, as readers stroke it; the
    // bitmap only has the filled shape.
    const bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
    std::vector<std::vector<Pt>>& outline = outlineScratch_;
    RecentGlyphs& recent = ThreadRecentGlyphs();
    auto blit = [&](const FtGlyphBitmap& glyph, double x, double y) {
        if (skipMissing && glyph.index == 0) return;
        const RecentGlyphs::Lent lent(recent);
        if (strokes && glyph.ok && GlyphOutlineByIndex(program, glyph.index, outline)) {
            glyphPath_.resize(outline.size());
            for (size_t i = 0; i < outline.size(); ++i) {
                SubPath& sub = glyphPath_[i];
                sub.closed = true;
                sub.pts.clear();
                for (const Pt& p : outline[i]) {
                    const double ux = p.x * fs, uy = p.y * fs;
                    sub.pts.push_back({x + A * ux + C * uy, y + B * ux + D * uy});
                }
            }
            PaintGlyphPath(glyphPath_, mode);
            return;
        }
        BlitGlyph(glyph, x, y, mode);
    };

    // The glyph just drawn when the recent table did not have it, shared
    // with the rasterizer's cache.
    KeptGlyph kept;
    const bool soft = SoftGlyphRendering();
    const uint64_t generation = GlyphCacheGeneration();
    auto byIndex = [&](uint32_t g, const GlyphShift& shift) {
        const GlyphAsk ask{program.Bytes.get(), uint64_t{1} << 63 | g, px, transform, shift, soft};
        if (const KeptGlyph* hit = recent.Find(ask, generation)) return hit->get();
        kept = KeptGlyphByIndexAt(program, g, px, transform, shift);
        recent.Keep(ask, program.Bytes, generation, kept);
        return kept.get();
    };
    auto byChar = [&](uint32_t u, uint32_t raw, const GlyphShift& shift) {
        const GlyphAsk ask{program.Bytes.get(), uint64_t{raw} << 32 | u, px, transform, shift, soft};
        if (const KeptGlyph* hit = recent.Find(ask, generation)) return hit->get();
        kept = KeptGlyphByCharAt(program, u, raw, px, transform, shift);
        recent.Keep(ask, program.Bytes, generation, kept);
        return kept.get();
    };
    double tx = 0, ty = 0;
    if (row == Row::kChar) {
        std::vector<uint32_t>& codes = charCodes_;
        if (rawCodes) {
            codes.clear();
            for (char c : s) codes.push_back(static_cast<uint8_t>(c));
        } else {
            DecodeCp1252Codes(s, codes);
        }
        const bool sameCount = codes.size() == s.size();
        // An embedded TrueType program brings the glyph of each code, found
        // through the font's encoding when it was read.
        const std::vector<uint16_t>* byCode = sameCount && font != nullptr &&
                                                      program.Bytes == font->Program.Bytes &&
                                                      font->CodeToGID.size() == 256
                                                  ? &font->CodeToGID
                                                  : nullptr;
        // x and y come back where the glyph is to be placed.
        auto glyphAt = [&](size_t i, double& x, double& y) -> const FtGlyphBitmap& {
            SnapPen(x, y, emPixels, run);
            if (!drawable) return kNoGlyph;
            const uint32_t raw = sameCount ? static_cast<uint8_t>(s[i]) : kNoRawCode;
            const GlyphShift shift = PenFraction(x, y);
            const FtGlyphBitmap* got = byCode ? byIndex((*byCode)[raw], shift) : byChar(codes[i], raw, shift);
            return got ? *got : kNoGlyph;
        };
        // A pen this far from the clip puts no glyph on it.
        const ClipRegion& clip = *gs.clip;
        const double far = 4 * (px + alongEm) + 2;
        const double clipX0 = clip.x0, clipX1 = clip.x1, clipY0 = clip.y0, clipY1 = clip.y1;
        auto offClip = [&](double x, double y) {
            return x + far < clipX0 || x - far > clipX1 || y + far < clipY0 || y - far > clipY1;
        };
        // An outline font's advances (its /Widths where it has them) hold
        // whatever the rasterizer draws.
        const bool ownAdvances =
            sameCount && font != nullptr && font->FillsByIndex && font->Advances.size() == 256;
        if (sameCount && font != nullptr && (!font->Widths.empty() || ownAdvances)) {
            // Stroked glyphs are drawn from outlines, not their bitmaps.
            GlyphReach* reach =
                drawable && !strokes ? &GlyphReach::For(program, px, transform, soft, generation) : nullptr;
            // The run's mode holds for all of it, as mode above does.
            const bool wanted = GlyphsWanted();
            double w = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                const uint8_t b = static_cast<uint8_t>(s[i]);
                double x = penX(w, 0), y = penY(w, 0);
                if (wanted && !offClip(x, y)) {
                    const uint64_t asked =
                        byCode ? uint64_t{1} << 63 | (*byCode)[b] : uint64_t{b} << 32 | codes[i];
                    if (reach == nullptr || !reach->Misses(b, asked, x, y, clip)) {
                        const FtGlyphBitmap& glyph = glyphAt(i, x, y);
                        blit(glyph, x, y);
                        // A glyph the rasterizer failed on is not taken for an empty one.
                        const bool left = skipMissing && glyph.index == 0;
                        if (reach != nullptr && (glyph.ok || left))
                            reach->Note(b, asked, left ? nullptr : &glyph);
                    }
                }
                w += (ownAdvances ? font->Advances[b] : SimpleFontWidth(*font, b)) / 1000.0 * fs;
                w += tc + (b == 32 ? tw : 0);
            }
            tx = w * gs.hScale;
        } else {
            double w = 0, spacing = 0;
            for (size_t i = 0; i < codes.size(); ++i) {
                double x = penX(w, 0), y = penY(w, 0);
                const FtGlyphBitmap& glyph = glyphAt(i, x, y);
                blit(glyph, x, y);
                const double extra = tc + (sameCount && s[i] == ' ' ? tw : 0);
                spacing += extra;
                w += (glyph.ok ? glyph.emAdvance * fs : 0) + extra;
            }
            // Symbol sets measure their own glyphs: the run measure reads
            // the bytes through code page 1252.
            const double run =
                rawCodes || byCode || em <= 0 ? w : MeasureRunAdvanceByChar(program, s, px) * k + spacing;
            tx = run * gs.hScale;
        }
    } else {
        std::vector<TextCode>& codes = textCodes_;
        DecodeWideCodes(*font, s, tw != 0, codes);
        const bool vertical = font->Vertical;
        double w = 0, down = 0;
        for (const TextCode& code : codes) {
            const FtGlyphBitmap* got = nullptr;
            // A horizontal pen is known before the glyph; a vertical one
            // depends on its advance.
            double x = penX(w, 0), y = penY(w, 0);
            if (!vertical) SnapPen(x, y, emPixels, run);
            const GlyphShift shift = vertical ? GlyphShift{} : PenFraction(x, y);
            if (row == Row::kIndex) {
                const uint32_t g = code.code < font->CIDToGID.size() ? font->CIDToGID[code.code] : code.code;
                if (drawable) got = byIndex(g, shift);
            } else {
                const int32_t u = font->HasCIDToUnicode
                                      ? CID2Uni(font->CIDToUnicode, static_cast<uint16_t>(code.code))
                                      : -1;
                // No character: not drawn, and advanced only by a /W width.
                if (u <= 0 && !font->UnicodeSubstitute) continue;
                if (drawable && u > 0) got = byChar(static_cast<uint32_t>(u), kNoRawCode, shift);
            }
            const FtGlyphBitmap& glyph = got ? *got : kNoGlyph;
            const double spacing = tc + (code.space ? tw : 0);
            const double w0 = font->WidthsByCID ? SimpleFontWidth(*font, code.code) / 1000.0 * fs
                              : glyph.ok        ? glyph.emAdvance * fs
                                                : 0;
            if (vertical) {
                const VerticalMetric vm = VerticalMetricOf(*font, code.code, fs);
                const double gx = -(vm.ownVx ? vm.vx : w0 / 2), gy = down - vm.vy;
                const double ux = m[0] * gx + m[2] * gy + m[4], uy = m[1] * gx + m[3] * gy + m[5];
                blit(glyph, (ux - originX) * scaleX, devH - (uy - originY) * scaleY);
                down += vm.w1y + spacing;
            } else {
                blit(glyph, x, y);
                w += w0 + spacing;
            }
        }
        if (vertical) {
            ty = down;
        } else {
            tx = w * gs.hScale;
        }
    }
    tm_ = MatMul({1, 0, 0, 1, tx, ty}, tm_);
}

}  // namespace zorva
