#pragma once

// Single glyphs of an in-memory font program as coverage bitmaps, and the
// advance of a byte run, through FreeType. The open faces live in one
// process-wide cache of 8, most recently used first; one mutex serialises
// every FreeType call, so renders on several threads share the faces.
// Rendered glyphs and measured advances are kept per open face, so text
// that repeats a glyph pays for FreeType once; callers see exactly what an
// uncached call would give.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/render_path.h"

namespace zorva {

// A font program as the renderer hands it around: immutable bytes co-owned
// by every holder (a render bundle, the face cache), with a hash of them
// taken once when the program is read. Faces are found by content, so a
// bundle freed and rebuilt for the next page finds its face again, and a
// buffer address reused for other bytes never finds a stale one.
struct FontProgram {
    // Owns the bytes and names the program: the bytes themselves, or, for a
    // program mapped from a file, an empty string beside the mapping.
    std::shared_ptr<const std::string> Bytes;
    std::string_view View;  // the bytes the rasterizer reads
    uint64_t Hash = 0;

    bool Empty() const { return View.empty(); }
};

FontProgram MakeFontProgram(std::string bytes);
FontProgram MakeFontProgram(std::shared_ptr<const std::string> bytes);
// A program over bytes that owner keeps alive (a mapped file). Its hash
// reads only the ends and the length, so that pages of the file the glyphs
// never reach are never read; programs of equal hashes are still compared
// whole before a face is shared.
FontProgram MakeFontProgramOver(std::shared_ptr<const std::string> owner, std::string_view bytes);

// The charmap a face was opened with.
enum CmapKey : int {
    kCmapUnicode = 0,
    kCmapSymbol = 1,
    kCmapRomanOrFirst = 2,
    kCmapNone = 3,
};

// A glyph's coverage summed per output pixel of a page drawn as 3 x 3
// sub-pixels, for one placement of its first column and row within a
// pixel (phase 0 to 2 each way): what compositing it adds up, worked out
// once for a glyph the page repeats.
struct GlyphSums {
    int phaseX = 0, phaseY = 0;
    int cols = 0, rows = 0;
    std::vector<uint16_t> sums;  // rows x cols, top row first, each at most 9 x 255
};

// The sums kept beside one cached glyph, for the first placements it is
// drawn at (a glyph drawn at one pen fraction nearly always lands at one
// placement). Threads drawing the same glyph find them without a lock; a
// copy of the glyph starts without any.
class GlyphSumsSlots {
public:
    GlyphSumsSlots() = default;
    GlyphSumsSlots(const GlyphSumsSlots&) {}
    GlyphSumsSlots& operator=(const GlyphSumsSlots&) { return *this; }
    ~GlyphSumsSlots();

    const GlyphSums* Find(int phaseX, int phaseY) const;
    // Keeps sums in a free slot and returns them as kept; null when every
    // slot is taken (the caller then uses its own).
    const GlyphSums* Offer(std::unique_ptr<GlyphSums>& sums) const;

private:
    mutable std::array<std::atomic<GlyphSums*>, 2> slots_{};
};

// One rasterized glyph. A failed request has every field zero and ok false;
// an empty bitmap (a space) can be ok.
struct FtGlyphBitmap {
    int width = 0;
    int rows = 0;
    int left = 0;     // left column from the pen, pixels
    int top = 0;      // baseline up to the top row, pixels
    int advance = 0;  // 1/64 pixel, as FreeType draws it; its length when transformed
    // The advance before hinting and transform, in ems: pen positions
    // come from this, so that rounding never builds up along a line.
    double emAdvance = 0;
    uint32_t index = 0;           // the glyph drawn; 0: the character has none
    std::vector<uint8_t> pixels;  // rows x width, 0..255, top row first
    bool ok = false;
    GlyphSumsSlots sums;  // filled as the glyph is drawn
};

// A 2x2 matrix applied to a glyph drawn at its pixel em, y up as in the
// font program (FreeType's convention): x' = xx x + xy y, y' = yx x + yy y.
// It carries the horizontal scaling, rotation, skew, flips and the part of
// the size a whole pixel em leaves out.
struct GlyphTransform {
    double xx = 1, xy = 0, yx = 0, yy = 1;
};

// Turned by theta radians counter-clockwise.
GlyphTransform RotationTransform(double theta);

// A glyph drawn moved by a fraction of a pixel (x right, y up), so that a
// bitmap placed at a whole pixel shows the glyph where its pen really is.
// Shifts of a pixel or more are ignored.
struct GlyphShift {
    double x = 0, y = 0;
};

// Raw code "none" for RasterizeGlyphByChar.
constexpr uint32_t kNoRawCode = 0xFFFFFFFFu;

// The glyph of Unicode value u (raw code r, or kNoRawCode) at a pixel size,
// rotated by theta radians counter-clockwise, or under a transform.
FtGlyphBitmap RasterizeGlyphByChar(const FontProgram& program, uint32_t u, uint32_t r, double size,
                                   double theta);
FtGlyphBitmap RasterizeGlyphByChar(const FontProgram& program, uint32_t u, uint32_t r, double size,
                                   const GlyphTransform& transform);
FtGlyphBitmap RasterizeGlyphByIndex(const FontProgram& program, uint32_t g, double size, double theta);
FtGlyphBitmap RasterizeGlyphByIndex(const FontProgram& program, uint32_t g, double size,
                                    const GlyphTransform& transform);
// The same, moved by a fraction of a pixel.
FtGlyphBitmap RasterizeGlyphByCharAt(const FontProgram& program, uint32_t u, uint32_t r, double size,
                                     const GlyphTransform& transform, const GlyphShift& shift);
FtGlyphBitmap RasterizeGlyphByIndexAt(const FontProgram& program, uint32_t g, double size,
                                      const GlyphTransform& transform, const GlyphShift& shift);
// The same glyphs as the cache keeps them, shared rather than copied: text
// that repeats a glyph pays neither for FreeType nor for a copy of its
// pixels. Never null; a failed request gives a bitmap that is not ok.
using KeptGlyph = std::shared_ptr<const FtGlyphBitmap>;
KeptGlyph KeptGlyphByCharAt(const FontProgram& program, uint32_t u, uint32_t r, double size,
                            const GlyphTransform& transform, const GlyphShift& shift);
KeptGlyph KeptGlyphByIndexAt(const FontProgram& program, uint32_t g, double size,
                             const GlyphTransform& transform, const GlyphShift& shift);
// The outline of glyph g of the program in ems (y up), curves flattened,
// for text that is stroked rather than filled: one point list per contour.
// False when the program or glyph has none.
bool GlyphOutlineByIndex(const FontProgram& program, uint32_t g, std::vector<std::vector<Pt>>& contours);
// The advance in pixels at the pixel em of a run of single-byte
// (Windows-1252) text, unhinted.
double MeasureRunAdvanceByChar(const FontProgram& program, std::string_view text, double size);

// What the encoding of a simple TrueType font gives one code: a glyph
// name (empty: none) and the character that name or the base encoding
// stands for (0: none).
struct SimpleCodeName {
    std::string name;
    uint32_t unicode = 0;
    uint32_t macCode = 0;  // the character in Mac Roman, 0 when it has none
};

// The glyph of each of the 256 codes of a simple TrueType font, looked up
// as readers do: a named code through the (3,1) subtable by its character,
// then the post table by its name, then the (1,0) subtable by its Mac
// Roman code; a code left without a glyph then through the (3,0)
// subtable as it is and at 0xF000, 0xF100 and 0xF200 on, then the (1,0)
// subtable, and for a code without a character the (3,1) subtable as it
// is and at 0xF000 on. 0: none.
// Empty when the program does not open.
std::vector<uint16_t> SimpleTrueTypeGlyphs(const FontProgram& program,
                                           const std::vector<SimpleCodeName>& codes);

// Whether the rasterizer opens the program.
bool ProgramOpens(const FontProgram& program);

// The glyph index of each name in a program (0 for an empty name or one
// the program lacks); empty when the program does not open.
std::vector<uint16_t> GlyphIndicesByName(const FontProgram& program, const std::vector<std::string>& names);

// The glyph index of each code from 0 to 255 taken as a raw code, as the
// glyphs of a symbol set drawn by code are found (0 for none); empty when
// the program does not open.
std::vector<uint16_t> GlyphIndicesByRawCode(const FontProgram& program);

// The pixel em FreeType is asked for at a pixel size: rounded, at least 1.
int GlyphPixelEm(double size);

// The programs of the open faces, most recently used first (for checks of
// the cache's order; the pointers are only compared, never read).
std::vector<const std::string*> FaceCachePrograms();

// Rendered glyphs kept at most, counted as pixel bytes plus bookkeeping.
constexpr size_t kGlyphCacheByteBound = size_t{16} << 20;

// Counters of the process-wide caches since the last reset, for benchmarks
// and checks; glyphBytes and glyphEntries are the cache's current size.
struct GlyphCacheStats {
    uint64_t faceHits = 0;
    uint64_t faceMisses = 0;
    uint64_t glyphHits = 0;
    uint64_t glyphMisses = 0;
    uint64_t glyphBytes = 0;
    uint64_t glyphEntries = 0;
};

GlyphCacheStats GetGlyphCacheStats();
void ResetGlyphCacheStats();
// Drops every rendered glyph and measured advance; the faces stay open.
void ClearGlyphCache();
// Grows with every ClearGlyphCache: glyphs a caller kept from an earlier
// generation are to be dropped too.
uint64_t GlyphCacheGeneration();

}  // namespace zorva
