#include "render/render_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <utility>

#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "foundation/codepage.h"
#include "foundation/number_text.h"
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

// Paints the coverage of one bitmap row span by span as the clip passes it.
class CoverageSink final : public SpanSink {
public:
    CoverageSink(Surface& surf, PaintSource src) : surf_(surf), src_(src), alpha_(src.alpha) {
        const size_t total = static_cast<size_t>(surf.w) * static_cast<size_t>(surf.h);
        const bool mask = src.softMask != nullptr && src.softMask->size() == total;
        const bool ko = src.knockout && src.backdrop != nullptr && src.backdrop->size() == total * 4;
        plain_ = src.blend <= 1 && !mask && !ko;
    }
    void SetRow(const uint8_t* row, int32_t x0) {
        row_ = row;
        x0_ = x0;
    }
    void Span(int32_t y, int32_t a, int32_t b) override {
        if (plain_) {
            PlainSpan(y, a, b);
            return;
        }
        for (int32_t x = a; x <= b; ++x) {
            const uint8_t c = row_[x - x0_];
            if (c == 0) continue;
            src_.alpha = alpha_ * c / 255.0;
            BlendPx(surf_, x, y, src_);
        }
    }

private:
    // BlendPx's arithmetic for the Normal mode without mask or knockout, the
    // case of nearly all text, without its per-pixel tests.
    void PlainSpan(int32_t y, int32_t a, int32_t b) {
        const int64_t py = static_cast<int64_t>(y) - surf_.y0;
        if (py < 0 || py >= surf_.h) return;
        const int64_t lo = std::max<int64_t>(a, surf_.x0), hi = std::min<int64_t>(b, surf_.x0 + surf_.w - 1);
        const double s[3] = {static_cast<double>(src_.b), static_cast<double>(src_.g),
                             static_cast<double>(src_.r)};
        for (int64_t x = lo; x <= hi; ++x) {
            const uint8_t c = row_[x - x0_];
            if (c == 0) continue;
            const double alpha = alpha_ * c / 255.0;
            if (alpha <= 0.001) continue;
            uint8_t* out = surf_.px.data() + (static_cast<size_t>(x - surf_.x0) +
                                              static_cast<size_t>(py) * static_cast<size_t>(surf_.w)) *
                                                 4;
            if (alpha >= 0.999) {
                out[0] = src_.b;
                out[1] = src_.g;
                out[2] = src_.r;
            } else {
                for (int i = 0; i < 3; ++i)
                    out[i] = static_cast<uint8_t>(std::nearbyint(s[i] * alpha + out[i] * (1 - alpha)));
            }
            const double da = out[3];
            out[3] = static_cast<uint8_t>(
                std::clamp(std::nearbyint((da / 255.0 * (1 - alpha) + alpha) * 255.0), 0.0, 255.0));
        }
    }

    Surface& surf_;
    PaintSource src_;
    double alpha_;
    bool plain_ = false;
    const uint8_t* row_ = nullptr;
    int32_t x0_ = 0;
};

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

}  // namespace

void DecodeCp1252Codes(std::string_view s, std::vector<char16_t>& scratch, std::vector<uint32_t>& out) {
    out.clear();
    int n = 0;
    if (s.size() <= static_cast<size_t>(INT_MAX)) {
        scratch.resize(s.size());
        const int len = static_cast<int>(s.size());
        n = ZorvaMultiByteToWideChar(1252, 0, s.data(), len, scratch.data(), len);
    }
    if (n <= 0) {
        for (char c : s) out.push_back(static_cast<uint8_t>(c));
        return;
    }
    for (int i = 0; i < n; ++i) out.push_back(scratch[static_cast<size_t>(i)]);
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
        if (font && font->HostCIDFont && !font->HasProgram) {
            slot->cjk = HostCJKProgram(family);
        } else {
            slot->substitute = SubstituteProgramFor(family, style);
        }
    }
    return *slot;
}

void Renderer::ShowString(const std::string& s) {
    const RFont* font = CurrentFont();
    if (font == nullptr || !font->IsType3) {
        ShowText(s);
        return;
    }
    auto content = std::make_shared<Program>();
    double adv = 0;
    const size_t glyphs = BuildType3Content(*font, s, adv, *content);
    tm_ = MatMul({1, 0, 0, 1, adv, 0}, tm_);
    RunType3(std::move(content), glyphs);
}

void Renderer::ShowTextArray(const PsrOperand& array) {
    const RFont* font = CurrentFont();
    if (font != nullptr && font->IsType3) {
        auto content = std::make_shared<Program>();
        double adv = 0;
        size_t glyphs = 0;
        for (const PsrOperand& item : array.items) {
            if (item.kind == kPsrNumber) {
                adv += -item.num / 1000 * fontSize_;
            } else if (item.kind == kPsrString) {
                glyphs += BuildType3Content(*font, item.str, adv, *content);
            }
        }
        tm_ = MatMul({1, 0, 0, 1, adv, 0}, tm_);
        RunType3(std::move(content), glyphs);
        return;
    }
    const bool vertical = font != nullptr && font->Vertical;
    for (const PsrOperand& item : array.items) {
        if (item.kind == kPsrNumber) {
            // The horizontal scaling does not apply to these shifts.
            const double t = -item.num / 1000 * fontSize_;
            tm_ = MatMul(vertical ? Mat6{1, 0, 0, 1, 0, t} : Mat6{1, 0, 0, 1, t, 0}, tm_);
        } else if (item.kind == kPsrString) {
            ShowText(item.str);
        }
    }
}

void Renderer::ShowText(const std::string& s) {
    if (s.empty()) return;
    const RFont* font = CurrentFont();
    if (font != nullptr && font->HasOutlines) {
        ShowOutlines(*font, s);
    } else if (font == nullptr || !font->IsType3) {
        ShowBitmaps(font, s);
    }
}

void Renderer::PaintGlyphPath(const DevPath& path, int32_t mode) {
    if (mode == 0 || mode == 2) Paint(path, FillRule::kNonZero, gs.fill, gs.fillAlpha);
    if (mode == 1 || mode == 2) {
        DevPath closed = path;
        for (SubPath& sub : closed) {
            if (sub.pts.size() >= 2) sub.pts.push_back(sub.pts.front());
            sub.closed = true;
        }
        Paint(StrokeOutline(closed, CurrentStrokeStyle()), FillRule::kNonZero, gs.stroke, gs.strokeAlpha);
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
        const double w0 = c < font.Advances.size() ? font.Advances[c] * k : 0;
        double gx = penX, gy = penY;
        VerticalMetric vm;
        if (vertical) {
            vm = VerticalMetricOf(font, c, fs);
            gx -= vm.ownVx ? vm.vx : w0 / 2;
            gy -= vm.vy;
        }
        if (mode != 3 && c < font.Glyphs.size() && !font.Glyphs[c].empty()) {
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

void Renderer::BlitGlyph(const FtGlyphBitmap& bitmap, double penX, double penY, int32_t mode) {
    if (!bitmap.ok || bitmap.width <= 0 || bitmap.rows <= 0 || mode == 3) return;
    if (bitmap.pixels.size() < static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.rows)) return;
    const ClipRegion& clip = *gs.clip;
    // Pens this far out are off every surface, and their sums stay in range.
    constexpr double kFarOut = 1e12;
    if (clip.Empty() || !(std::fabs(penX) < kFarOut) || !(std::fabs(penY) < kFarOut)) return;
    const int64_t x0 = RoundHalfEven(penX) + bitmap.left;
    const int64_t y0 = RoundHalfEven(penY) - bitmap.top;
    // Off the clip altogether; past this test the positions fit in 32 bits.
    if (x0 >= clip.x1 || y0 >= clip.y1 || x0 + bitmap.width <= clip.x0 || y0 + bitmap.rows <= clip.y0) return;
    const bool stroke = mode == 1;
    const Rgb8 colour = stroke ? gs.stroke : gs.fill;
    const double alpha = stroke ? gs.strokeAlpha : gs.fillAlpha;
    CoverageSink sink(surf, SourceFor(colour, alpha));
    ClippedSink clipped(clip, sink);
    const size_t width = static_cast<size_t>(bitmap.width);
    for (int32_t i = 0; i < bitmap.rows; ++i) {
        const int64_t y = y0 + i;
        if (y < clip.y0) continue;
        if (y >= clip.y1) break;
        const int64_t left = std::max<int64_t>(x0, clip.x0);
        const int64_t right = std::min<int64_t>(x0 + bitmap.width - 1, clip.x1 - 1);
        sink.SetRow(bitmap.pixels.data() + static_cast<size_t>(i) * width, static_cast<int32_t>(x0));
        clipped.Span(static_cast<int32_t>(y), static_cast<int32_t>(left), static_cast<int32_t>(right));
    }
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
    const bool drawable = em > 0 && std::hypot(A, B) * std::fabs(fs) <= kMaxBitmapEm && px <= kMaxBitmapEm &&
                          std::isfinite(A + B + C + D);
    const double tc = gs.charSpacing, tw = gs.wordSpacing;
    auto penX = [&](double x, double y) { return devX + A * x + C * y; };
    auto penY = [&](double x, double y) { return devY + B * x + D * y; };

    enum class Row { kChar, kIndex, kCid };
    Row row = Row::kChar;
    FontProgram program;
    bool rawCodes = false;
    if (font != nullptr && font->SingleByte) {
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
    auto blit = [&](const FtGlyphBitmap& glyph, double x, double y) {
        if (skipMissing && glyph.index == 0) return;
        BlitGlyph(glyph, x, y, mode);
    };

    double tx = 0, ty = 0;
    if (row == Row::kChar) {
        std::vector<uint32_t>& codes = charCodes_;
        if (rawCodes) {
            codes.clear();
            for (char c : s) codes.push_back(static_cast<uint8_t>(c));
        } else {
            DecodeCp1252Codes(s, unitScratch_, codes);
        }
        const bool sameCount = codes.size() == s.size();
        auto glyphAt = [&](size_t i) {
            const uint32_t raw = sameCount ? static_cast<uint8_t>(s[i]) : kNoRawCode;
            return drawable ? RasterizeGlyphByChar(program, codes[i], raw, px, transform) : FtGlyphBitmap{};
        };
        // A pen this far from the clip puts no glyph on it.
        const ClipRegion& clip = *gs.clip;
        const double far = 4 * (px + std::hypot(A, B) * std::fabs(fs)) + 2;
        auto offClip = [&](double x, double y) {
            return x + far < clip.x0 || x - far > clip.x1 || y + far < clip.y0 || y - far > clip.y1;
        };
        if (sameCount && font != nullptr && !font->Widths.empty()) {
            double w = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                const uint8_t b = static_cast<uint8_t>(s[i]);
                const double x = penX(w, 0), y = penY(w, 0);
                if (mode != 3 && !offClip(x, y)) blit(glyphAt(i), x, y);
                const int64_t j = static_cast<int64_t>(b) - font->FirstChar;
                if (j >= 0 && static_cast<uint64_t>(j) < font->Widths.size())
                    w += font->Widths[static_cast<size_t>(j)] / 1000.0 * fs;
                w += tc + (b == 32 ? tw : 0);
            }
            tx = w * gs.hScale;
        } else {
            double w = 0, spacing = 0;
            for (size_t i = 0; i < codes.size(); ++i) {
                const FtGlyphBitmap glyph = glyphAt(i);
                blit(glyph, penX(w, 0), penY(w, 0));
                const double extra = tc + (sameCount && s[i] == ' ' ? tw : 0);
                spacing += extra;
                w += (glyph.ok ? glyph.emAdvance * fs : 0) + extra;
            }
            // Symbol sets measure their own glyphs: the run measure reads
            // the bytes through code page 1252.
            const double run =
                rawCodes || em <= 0 ? w : MeasureRunAdvanceByChar(program, s, px) * k + spacing;
            tx = run * gs.hScale;
        }
    } else {
        std::vector<TextCode>& codes = textCodes_;
        DecodeWideCodes(*font, s, tw != 0, codes);
        const bool vertical = font->Vertical;
        double w = 0, down = 0;
        for (const TextCode& code : codes) {
            FtGlyphBitmap glyph;
            if (row == Row::kIndex) {
                const uint32_t g = code.code < font->CIDToGID.size() ? font->CIDToGID[code.code] : code.code;
                if (drawable) glyph = RasterizeGlyphByIndex(program, g, px, transform);
            } else {
                const int32_t u = font->HasCIDToUnicode
                                      ? CID2Uni(font->CIDToUnicode, static_cast<uint16_t>(code.code))
                                      : -1;
                if (u <= 0) continue;  // no character: neither drawn nor advanced
                if (drawable)
                    glyph =
                        RasterizeGlyphByChar(program, static_cast<uint32_t>(u), kNoRawCode, px, transform);
            }
            const double spacing = tc + (code.space ? tw : 0);
            const double w0 = glyph.ok ? glyph.emAdvance * fs : 0;
            if (vertical) {
                const VerticalMetric vm = VerticalMetricOf(*font, code.code, fs);
                const double gx = -(vm.ownVx ? vm.vx : w0 / 2), gy = down - vm.vy;
                const double x = m[0] * gx + m[2] * gy + m[4], y = m[1] * gx + m[3] * gy + m[5];
                blit(glyph, (x - originX) * scaleX, devH - (y - originY) * scaleY);
                down += vm.w1y + spacing;
            } else {
                blit(glyph, penX(w, 0), penY(w, 0));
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

size_t Renderer::BuildType3Content(const RFont& font, const std::string& s, double& adv, Program& out) {
    const double fs = fontSize_;
    const Mat6 t = MatMul({1, 0, 0, 1, 0, gs.rise}, tm_);
    const RMatrix& fm = font.FontMatrix;
    size_t glyphs = 0;
    for (char ch : s) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c < font.Type3Procs.size() && !font.Type3Procs[c].empty()) {
            std::shared_ptr<const Program>& proc = type3Procs_[static_cast<int64_t>(font_) * 256 + c];
            if (!proc) proc = std::make_shared<const Program>(PsrContentParser(font.Type3Procs[c]).Parse());
            // The glyph matrix: font matrix, font size, the advance so far
            // and the text matrix, each number as six decimals give it.
            const double g[6] = {
                fm[0] * fs * t[0] + fm[1] * fs * t[2],
                fm[0] * fs * t[1] + fm[1] * fs * t[3],
                fm[2] * fs * t[0] + fm[3] * fs * t[2],
                fm[2] * fs * t[1] + fm[3] * fs * t[3],
                fm[4] * fs * t[0] + fm[5] * fs * t[2] + adv * t[0] + t[4],
                fm[4] * fs * t[1] + fm[5] * fs * t[3] + adv * t[1] + t[5],
            };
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
        const double width =
            j >= 0 && static_cast<uint64_t>(j) < font.Widths.size() ? font.Widths[static_cast<size_t>(j)] : 0;
        adv += width * fm[0] * fs + (gs.charSpacing + (c == 32 ? gs.wordSpacing : 0)) * gs.hScale;
    }
    return glyphs;
}

void Renderer::RunType3(std::shared_ptr<Program> content, size_t glyphs) {
    if (content->empty() || progStack_.size() >= kMaxProgramStack) return;
    if (type3Levels_ > 0) {
        // Glyphs drawn inside glyphs share one budget per pass.
        if (glyphs > static_cast<uint64_t>(type3NestedBudget_)) {
            type3NestedBudget_ = 0;
            return;
        }
        type3NestedBudget_ -= static_cast<int64_t>(glyphs);
    }
    progStack_.push_back({cur_, next_, true});
    ++type3Levels_;
    gsStack_.push_back(gs);
    matStack_.push_back(baseMatrix);
    cur_ = std::move(content);
    next_ = 0;
}

}  // namespace zorva
