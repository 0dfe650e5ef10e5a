#include "render/glyph_rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <unordered_map>

#include "document/work_report.h"
#include "foundation/glyph_settings.h"
#include "render/cp1252_units.h"
#include "render/freetype_calls.h"

namespace zorva {

namespace {

constexpr size_t kFaceCacheSize = 8;
constexpr double kNoAngle = 1e-9;
// FreeType keeps transform entries in 16.16; larger ones would overflow it.
constexpr double kMaxTransformEntry = 32767;
// FreeType keeps the pixel em in 16 bits.
constexpr double kMaxPixelEm = 65535;
// A glyph bigger than this is drawn but not kept: one huge heading glyph
// would otherwise push out a page's worth of body text.
constexpr size_t kMaxCachedGlyphBytes = kGlyphCacheByteBound / 16;
// List and map bookkeeping of one kept glyph, counted against the bound.
constexpr size_t kGlyphEntryOverhead = 160;
// Measured advances are a few bytes each; the table restarts when full.
constexpr size_t kMaxAdvanceEntries = size_t{1} << 16;

struct FaceCacheEntry {
    std::shared_ptr<const std::string> bytes;  // owns what the face reads
    std::string_view view;                     // what the face reads
    // The last other buffer found to hold the same bytes (a bundle rebuilt
    // for the next page reads its programs anew): asked again, it is known
    // by its owner without comparing the bytes once more. Weak, so that it
    // keeps no program alive, and an owner it names is never reused.
    std::weak_ptr<const std::string> sameBytes;
    const std::string* sameBytesAt = nullptr;  // an owner may hold several strings
    uint64_t hash = 0;
    FT_Face face = nullptr;
    CmapKey charmap = kCmapNone;
    // Never reused, so glyphs kept from a closed face can never be taken for
    // those of a later one, even one opened from the same bytes.
    uint64_t serial = 0;
};

// Everything FreeType is given for one glyph: the face (and through it the
// program's bytes), the glyph index, the pixel em, the transform as the
// 16.16 matrix actually set, and the output mode. Equal keys give equal
// bitmaps, whichever character or angle led to them.
struct GlyphKey {
    uint64_t face = 0;
    uint32_t index = 0;
    int32_t em = 0;
    bool transformed = false;
    bool soft = true;
    int64_t xx = 0, xy = 0, yx = 0, yy = 0;
    int32_t dx = 0, dy = 0;  // the glyph's shift in 1/64 pixel, y up

    bool operator==(const GlyphKey&) const = default;
};

struct AdvanceKey {
    uint64_t face = 0;
    uint32_t index = 0;
    int32_t em = 0;

    bool operator==(const AdvanceKey&) const = default;
};

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xBF58476D1CE4E5B9ull;
}

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        uint64_t h = Mix(k.face, k.index);
        h = Mix(h, static_cast<uint64_t>(k.em) << 2 | (k.transformed ? 2u : 0u) | (k.soft ? 1u : 0u));
        for (const int64_t v : {k.xx, k.xy, k.yx, k.yy}) h = Mix(h, static_cast<uint64_t>(v));
        h = Mix(h, static_cast<uint64_t>(static_cast<uint32_t>(k.dx)) << 32 | static_cast<uint32_t>(k.dy));
        return static_cast<size_t>(h);
    }
};

struct AdvanceKeyHash {
    size_t operator()(const AdvanceKey& k) const {
        return static_cast<size_t>(Mix(Mix(k.face, k.index), static_cast<uint64_t>(k.em)));
    }
};

struct CachedGlyph {
    GlyphKey key;
    KeptGlyph bitmap;
    size_t bytes = 0;
};

struct CachedAdvance {
    bool loaded = false;
    // Unhinted, in the program's units: whole numbers, so that sums of
    // them at a pixel em are exact.
    double units = 0;
    double unitsPerEm = 1;
};

// Rendered glyphs, least recently used last, and measured advances. Guarded
// by FtMutex like the faces they come from.
struct GlyphCache {
    std::list<CachedGlyph> lru;
    std::unordered_map<GlyphKey, std::list<CachedGlyph>::iterator, GlyphKeyHash> byKey;
    size_t bytes = 0;
    std::unordered_map<AdvanceKey, CachedAdvance, AdvanceKeyHash> advances;
    uint64_t nextFaceSerial = 1;
    GlyphCacheStats stats;
};

// Created on first use and never torn down: a render may still run on
// another thread while the process exits, and the faces must outlive it.
// It is the innermost lock: nothing else is locked while it is held.
std::mutex& FtMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::vector<FaceCacheEntry>& FaceCache() {
    static auto* cache = new std::vector<FaceCacheEntry>;
    return *cache;
}

GlyphCache& Glyphs() {
    static auto* cache = new GlyphCache;
    return *cache;
}

// The one failed result, shared by every request that fails before
// FreeType draws.
const KeptGlyph& FailedGlyph() {
    static const auto* failed = new KeptGlyph(std::make_shared<const FtGlyphBitmap>());
    return *failed;
}

// One attempt per process; with no library every request finds no face.
FT_Library GetLibrary() {
    static bool tried = false;
    static FT_Library library = nullptr;
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    return library;
}

bool SameOwner(const std::weak_ptr<const std::string>& a, const std::shared_ptr<const std::string>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

bool KnownSame(const FaceCacheEntry& entry, const std::shared_ptr<const std::string>& bytes) {
    return entry.sameBytesAt == bytes.get() && SameOwner(entry.sameBytes, bytes);
}

bool SameProgram(FaceCacheEntry& entry, const FontProgram& program) {
    if (entry.hash != program.Hash || entry.view.size() != program.View.size()) return false;
    if (entry.bytes == program.Bytes || KnownSame(entry, program.Bytes)) return true;
    if (entry.view != program.View) return false;
    entry.sameBytes = program.Bytes;
    entry.sameBytesAt = program.Bytes.get();
    return true;
}

CmapKey ChooseCharmap(FT_Face face) {
    if (face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE) return kCmapUnicode;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) return kCmapUnicode;
    if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) return kCmapSymbol;
    if (FT_Select_Charmap(face, FT_ENCODING_APPLE_ROMAN) == 0) return kCmapRomanOrFirst;
    if (face->num_charmaps > 0 && face->charmaps && FT_Set_Charmap(face, face->charmaps[0]) == 0)
        return kCmapRomanOrFirst;
    return kCmapNone;
}

// Called with FtMutex held. serial names the face for the glyph cache.
FT_Face GetFace(const FontProgram& program, CmapKey& charmap, uint64_t& serial) {
    charmap = kCmapNone;
    serial = 0;
    if (program.Empty()) return nullptr;
    FT_Library library = GetLibrary();
    if (!library) {
        // Every glyph fails alike: the page's report says why once.
        WorkReport::Cut(FreeTypeAvailable()
                            ? "text not drawn: FreeType could not be started"
                            : "text not drawn: FreeType (" ZORVA_FREETYPE_SONAME ") could not be opened");
        return nullptr;
    }
    std::vector<FaceCacheEntry>& cache = FaceCache();
    GlyphCache& glyphs = Glyphs();
    for (size_t i = 0; i < cache.size(); ++i) {
        if (!SameProgram(cache[i], program)) continue;
        if (i > 0)
            std::rotate(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(i),
                        cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        ++glyphs.stats.faceHits;
        charmap = cache.front().charmap;
        serial = cache.front().serial;
        return cache.front().face;
    }
    ++glyphs.stats.faceMisses;
    FaceCacheEntry entry;
    entry.bytes = program.Bytes;
    entry.view = program.View;
    entry.hash = program.Hash;
    const std::string_view bytes = entry.view;
    // FreeType takes the length as FT_Long.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<FT_Long>::max())) return nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &entry.face) != 0 ||
        !entry.face)
        return nullptr;
    entry.charmap = ChooseCharmap(entry.face);
    if (cache.size() >= kFaceCacheSize) {
        FT_Done_Face(cache.back().face);
        cache.pop_back();
    }
    entry.serial = glyphs.nextFaceSerial++;
    cache.insert(cache.begin(), std::move(entry));
    charmap = cache.front().charmap;
    serial = cache.front().serial;
    return cache.front().face;
}

FT_UInt GlyphIndexByChar(FT_Face face, CmapKey charmap, uint32_t u, uint32_t r) {
    switch (charmap) {
        case kCmapUnicode: {
            // Symbolic subset fonts from other producers often carry their
            // codes at 0xF000 + code in a subtable marked (3,1); readers
            // find the glyphs there, so the code is tried there too.
            const FT_UInt index = FT_Get_Char_Index(face, u);
            return index == 0 && r <= 0xFFu ? FT_Get_Char_Index(face, 0xF000u | r) : index;
        }
        case kCmapRomanOrFirst: {
            const FT_UInt index = FT_Get_Char_Index(face, r);
            return index == 0 && r != u ? FT_Get_Char_Index(face, u) : index;
        }
        case kCmapSymbol: {
            const FT_UInt index = FT_Get_Char_Index(face, (r & 0xFFu) | 0xF000u);
            return index != 0 ? index : FT_Get_Char_Index(face, r);
        }
        case kCmapNone:
            break;
    }
    return 0;
}

FtGlyphBitmap CopyRenderedGlyph(FT_GlyphSlot slot, const GlyphKey& key) {
    const bool rotated = key.transformed;
    FtGlyphBitmap out;
    out.index = key.index;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.width = static_cast<int>(bitmap.width);
    out.rows = static_cast<int>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = rotated ? static_cast<int>(std::lround(std::hypot(static_cast<double>(slot->advance.x),
                                                                    static_cast<double>(slot->advance.y))))
                          : static_cast<int>(slot->advance.x);
    out.ok = true;
    if (out.width <= 0 || out.rows <= 0) return out;
    const size_t width = bitmap.width;
    const size_t rows = bitmap.rows;
    out.pixels.assign(rows * width, 0);
    if (!bitmap.buffer) return out;
    const size_t pitch =
        static_cast<size_t>(bitmap.pitch < 0 ? -static_cast<long>(bitmap.pitch) : bitmap.pitch);
    // A negative pitch flows upward: the top row is the last in memory.
    auto rowAt = [&](size_t i) { return bitmap.buffer + (bitmap.pitch < 0 ? (rows - 1 - i) : i) * pitch; };
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && pitch >= width) {
        for (size_t i = 0; i < rows; ++i) std::memcpy(&out.pixels[i * width], rowAt(i), width);
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && pitch >= (width + 7) / 8) {
        for (size_t i = 0; i < rows; ++i) {
            const unsigned char* row = rowAt(i);
            for (size_t j = 0; j < width; ++j)
                if (row[j / 8] & (0x80u >> (j % 8))) out.pixels[i * width + j] = 255;
        }
    }
    return out;
}

// The advance in ems as the program gives it, before any scaling: exact,
// where scaled 16.16 pixels would be off in their last bits.
double DesignAdvance(FT_Face face, FT_UInt index) {
    if (face->units_per_EM == 0) return 0;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_LINEAR_DESIGN) != 0)
        return 0;
    return static_cast<double>(face->glyph->linearHoriAdvance) / face->units_per_EM;
}

// One glyph through FreeType, as the key describes it.
FtGlyphBitmap RenderGlyph(FT_Face face, const GlyphKey& key) {
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(key.em)) != 0) return {};
    FT_Vector delta;
    delta.x = key.dx;
    delta.y = key.dy;
    FT_Vector* shift = key.dx != 0 || key.dy != 0 ? &delta : nullptr;
    if (key.transformed) {
        FT_Matrix matrix;
        matrix.xx = static_cast<FT_Fixed>(key.xx);
        matrix.xy = static_cast<FT_Fixed>(key.xy);
        matrix.yx = static_cast<FT_Fixed>(key.yx);
        matrix.yy = static_cast<FT_Fixed>(key.yy);
        FT_Set_Transform(face, &matrix, shift);
    } else {
        FT_Set_Transform(face, nullptr, shift);
    }
    // Soft glyphs are drawn unhinted, their outlines as the program has
    // them, as readers commonly draw the text of a page. With soft glyphs
    // switched off FreeType hints and renders for 1-bit output, which the
    // mono pixel mode below reads as 0 or 255.
    const FT_Int32 flags = FT_LOAD_RENDER | (key.soft ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, key.index, flags) != 0) return {};
    FtGlyphBitmap out = CopyRenderedGlyph(face->glyph, key);
    out.emAdvance = DesignAdvance(face, key.index);
    return out;
}

// Called with FtMutex held; the kept glyph becomes the most recently used.
const KeptGlyph* FindGlyph(GlyphCache& cache, const GlyphKey& key) {
    const auto found = cache.byKey.find(key);
    if (found == cache.byKey.end()) return nullptr;
    cache.lru.splice(cache.lru.begin(), cache.lru, found->second);
    return &found->second->bitmap;
}

// Called with FtMutex held. Failed requests are kept too: FreeType gives
// the same answer every time, and a broken glyph may repeat on every line.
void KeepGlyph(GlyphCache& cache, const GlyphKey& key, const KeptGlyph& bitmap) {
    if (bitmap->pixels.size() > kMaxCachedGlyphBytes) return;
    // The sums of two placements take up to about half its pixels' bytes
    // again.
    const size_t bytes =
        bitmap->pixels.size() + bitmap->pixels.size() / 2 + kGlyphEntryOverhead + 2 * sizeof(GlyphSums);
    cache.lru.push_front(CachedGlyph{key, bitmap, bytes});
    try {
        cache.byKey.emplace(key, cache.lru.begin());
    } catch (...) {
        cache.lru.pop_front();
        throw;
    }
    cache.bytes += bytes;
    while (cache.bytes > kGlyphCacheByteBound && !cache.lru.empty()) {
        const CachedGlyph& last = cache.lru.back();
        cache.bytes -= last.bytes;
        cache.byKey.erase(last.key);
        cache.lru.pop_back();
    }
}

// The shared steps of both rasterize calls; glyphOf picks the index once the
// face and its charmap are known.
template <class GlyphOf>
KeptGlyph Rasterize(const FontProgram& program, double size, const GlyphTransform& t, GlyphOf glyphOf,
                    const GlyphShift& shift = {}) {
    std::lock_guard<std::mutex> lock(FtMutex());
    CmapKey charmap = kCmapNone;
    GlyphKey key;
    FT_Face face = GetFace(program, charmap, key.face);
    if (!face) return FailedGlyph();
    key.em = GlyphPixelEm(size);
    if (key.em <= 0) return FailedGlyph();
    for (const double v : {t.xx, t.xy, t.yx, t.yy})
        if (!(std::fabs(v) <= kMaxTransformEntry)) return FailedGlyph();
    key.index = glyphOf(face, charmap);
    key.xx = std::lround(t.xx * 65536);
    key.xy = std::lround(t.xy * 65536);
    key.yx = std::lround(t.yx * 65536);
    key.yy = std::lround(t.yy * 65536);
    // The matrix as FreeType would take it decides: one that rounds to the
    // identity draws exactly as no transform at all.
    key.transformed = !(key.xx == 65536 && key.xy == 0 && key.yx == 0 && key.yy == 65536);
    if (!key.transformed) key.xx = key.xy = key.yx = key.yy = 0;
    key.soft = SoftGlyphRendering();
    // Shifts of a pixel or more belong to the pen, not the glyph.
    if (std::fabs(shift.x) < 1 && std::fabs(shift.y) < 1) {
        key.dx = static_cast<int32_t>(std::lround(shift.x * 64));
        key.dy = static_cast<int32_t>(std::lround(shift.y * 64));
    }
    GlyphCache& cache = Glyphs();
    if (const KeptGlyph* kept = FindGlyph(cache, key)) {
        ++cache.stats.glyphHits;
        return *kept;
    }
    ++cache.stats.glyphMisses;
    KeptGlyph bitmap = std::make_shared<const FtGlyphBitmap>(RenderGlyph(face, key));
    KeepGlyph(cache, key, bitmap);
    return bitmap;
}

}  // namespace

GlyphSumsSlots::~GlyphSumsSlots() {
    for (std::atomic<GlyphSums*>& slot : slots_) delete slot.load(std::memory_order_relaxed);
}

const GlyphSums* GlyphSumsSlots::Find(int phaseX, int phaseY) const {
    for (const std::atomic<GlyphSums*>& slot : slots_) {
        const GlyphSums* sums = slot.load(std::memory_order_acquire);
        if (!sums) return nullptr;  // slots fill in order
        if (sums->phaseX == phaseX && sums->phaseY == phaseY) return sums;
    }
    return nullptr;
}

const GlyphSums* GlyphSumsSlots::Offer(std::unique_ptr<GlyphSums>& sums) const {
    for (std::atomic<GlyphSums*>& slot : slots_) {
        GlyphSums* expected = nullptr;
        if (slot.compare_exchange_strong(expected, sums.get(), std::memory_order_acq_rel))
            return sums.release();
        // Another thread kept the same placement first: its sums serve.
        if (expected->phaseX == sums->phaseX && expected->phaseY == sums->phaseY) return expected;
    }
    return nullptr;
}

FontProgram MakeFontProgram(std::string bytes) {
    return MakeFontProgram(std::make_shared<const std::string>(std::move(bytes)));
}

FontProgram MakeFontProgram(std::shared_ptr<const std::string> bytes) {
    FontProgram program;
    if (!bytes) return program;
    program.Hash = std::hash<std::string_view>{}(std::string_view(*bytes));
    program.View = *bytes;
    program.Bytes = std::move(bytes);
    return program;
}

FontProgram MakeFontProgramOver(std::shared_ptr<const std::string> owner, std::string_view bytes) {
    FontProgram program;
    if (!owner) return program;
    constexpr size_t kEnd = 65536;
    const std::hash<std::string_view> hash;
    uint64_t h = hash(bytes.substr(0, kEnd));
    if (bytes.size() > kEnd) h = h * 31 + hash(bytes.substr(bytes.size() - kEnd));
    program.Hash = h * 31 + bytes.size();
    program.View = bytes;
    program.Bytes = std::move(owner);
    return program;
}

int GlyphPixelEm(double size) {
    if (std::isnan(size)) return 0;
    const double h = std::floor(size + 0.5);
    if (h > kMaxPixelEm) return 0;
    return h < 1 ? 1 : static_cast<int>(h);
}

GlyphTransform RotationTransform(double theta) {
    if (!std::isfinite(theta)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan, nan};
    }
    if (std::fabs(theta) < kNoAngle) return {};
    return {std::cos(theta), -std::sin(theta), std::sin(theta), std::cos(theta)};
}

FtGlyphBitmap RasterizeGlyphByChar(const FontProgram& program, uint32_t u, uint32_t r, double size,
                                   double theta) {
    return RasterizeGlyphByChar(program, u, r, size, RotationTransform(theta));
}

FtGlyphBitmap RasterizeGlyphByChar(const FontProgram& program, uint32_t u, uint32_t r, double size,
                                   const GlyphTransform& transform) {
    return *KeptGlyphByCharAt(program, u, r, size, transform, {});
}

FtGlyphBitmap RasterizeGlyphByCharAt(const FontProgram& program, uint32_t u, uint32_t r, double size,
                                     const GlyphTransform& transform, const GlyphShift& shift) {
    return *KeptGlyphByCharAt(program, u, r, size, transform, shift);
}

FtGlyphBitmap RasterizeGlyphByIndexAt(const FontProgram& program, uint32_t g, double size,
                                      const GlyphTransform& transform, const GlyphShift& shift) {
    return *KeptGlyphByIndexAt(program, g, size, transform, shift);
}

KeptGlyph KeptGlyphByCharAt(const FontProgram& program, uint32_t u, uint32_t r, double size,
                            const GlyphTransform& transform, const GlyphShift& shift) {
    if (r == kNoRawCode) r = u;
    return Rasterize(
        program, size, transform,
        [&](FT_Face face, CmapKey charmap) { return GlyphIndexByChar(face, charmap, u, r); }, shift);
}

KeptGlyph KeptGlyphByIndexAt(const FontProgram& program, uint32_t g, double size,
                             const GlyphTransform& transform, const GlyphShift& shift) {
    return Rasterize(
        program, size, transform, [&](FT_Face, CmapKey) { return static_cast<FT_UInt>(g); }, shift);
}

bool GlyphOutlineByIndex(const FontProgram& program, uint32_t g, std::vector<std::vector<Pt>>& contours) {
    contours.clear();
    std::lock_guard<std::mutex> lock(FtMutex());
    CmapKey charmap = kCmapNone;
    uint64_t serial = 0;
    FT_Face face = GetFace(program, charmap, serial);
    if (!face || face->units_per_EM == 0) return false;
    FT_Set_Transform(face, nullptr, nullptr);
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    struct Walk {
        std::vector<std::vector<Pt>>* out;
        double scale;
        Pt at;
        Pt Of(const FT_Vector* v) const { return {v->x * scale, v->y * scale}; }
        // Curves are split in thousandths of an em, finer than any pixel a
        // stroked glyph is drawn at.
        void Cubic(const Pt& c1, const Pt& c2, const Pt& e) {
            std::vector<Pt> pts;
            FlattenCubicRec({at.x * 1000, at.y * 1000}, {c1.x * 1000, c1.y * 1000}, {c2.x * 1000, c2.y * 1000},
                            {e.x * 1000, e.y * 1000}, pts, 0);
            for (const Pt& p : pts) out->back().push_back({p.x / 1000, p.y / 1000});
            at = e;
        }
    } walk{&contours, 1.0 / face->units_per_EM, {}};
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        Walk& w = *static_cast<Walk*>(user);
        w.at = w.Of(to);
        w.out->push_back({w.at});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        Walk& w = *static_cast<Walk*>(user);
        if (w.out->empty()) return 1;
        w.at = w.Of(to);
        w.out->back().push_back(w.at);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
        Walk& w = *static_cast<Walk*>(user);
        if (w.out->empty()) return 1;
        const Pt c = w.Of(control), e = w.Of(to), s = w.at;
        w.Cubic({s.x + 2.0 / 3 * (c.x - s.x), s.y + 2.0 / 3 * (c.y - s.y)},
                {e.x + 2.0 / 3 * (c.x - e.x), e.y + 2.0 / 3 * (c.y - e.y)}, e);
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        Walk& w = *static_cast<Walk*>(user);
        if (w.out->empty()) return 1;
        w.Cubic(w.Of(c1), w.Of(c2), w.Of(to));
        return 0;
    };
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) != 0) {
        contours.clear();
        return false;
    }
    return !contours.empty();
}

FtGlyphBitmap RasterizeGlyphByIndex(const FontProgram& program, uint32_t g, double size, double theta) {
    return RasterizeGlyphByIndex(program, g, size, RotationTransform(theta));
}

FtGlyphBitmap RasterizeGlyphByIndex(const FontProgram& program, uint32_t g, double size,
                                    const GlyphTransform& transform) {
    return *KeptGlyphByIndexAt(program, g, size, transform, {});
}

std::vector<uint16_t> SimpleTrueTypeGlyphs(const FontProgram& program,
                                           const std::vector<SimpleCodeName>& codes) {
    std::lock_guard<std::mutex> lock(FtMutex());
    CmapKey chosen = kCmapNone;
    uint64_t serial = 0;
    FT_Face face = GetFace(program, chosen, serial);
    if (!face) return {};
    FT_CharMap unicode = nullptr, symbol = nullptr, roman = nullptr;
    for (FT_Int i = 0; face->charmaps && i < face->num_charmaps; ++i) {
        FT_CharMap map = face->charmaps[i];
        if (map->platform_id == 3 && map->encoding_id == 1 && !unicode) unicode = map;
        if (map->platform_id == 3 && map->encoding_id == 0 && !symbol) symbol = map;
        if (map->platform_id == 1 && map->encoding_id == 0 && !roman) roman = map;
    }
    const FT_CharMap kept = face->charmap;
    // Setting a charmap asks the driver for the map's format each time: it
    // is set only when the lookup moves to another.
    FT_CharMap current = face->charmap;
    auto lookup = [&](FT_CharMap map, uint32_t c) -> FT_UInt {
        if (!map) return 0;
        if (map != current) {
            if (FT_Set_Charmap(face, map) != 0) return 0;
            current = map;
        }
        return FT_Get_Char_Index(face, c);
    };
    const bool names = FT_HAS_GLYPH_NAMES(face) != 0;
    // Each code tries the ways below in turn until one finds a glyph; the
    // ways run one after the other over all codes, so that the charmap
    // changes a few times rather than at every code.
    std::vector<FT_UInt> found(codes.size(), 0);
    const auto each = [&](auto&& way) {
        for (size_t code = 0; code < codes.size(); ++code)
            if (found[code] == 0) found[code] = way(codes[code], static_cast<uint32_t>(code & 0xFFu));
    };
    const auto named = [](const SimpleCodeName& c) { return !c.name.empty() || c.unicode != 0; };
    each([&](const SimpleCodeName& c, uint32_t) {
        return named(c) && c.unicode != 0 ? lookup(unicode, c.unicode) : 0;
    });
    each([&](const SimpleCodeName& c, uint32_t) {
        return named(c) && names && !c.name.empty() ? FT_Get_Name_Index(face, c.name.c_str()) : 0;
    });
    each([&](const SimpleCodeName& c, uint32_t) {
        return named(c) && c.macCode != 0 ? lookup(roman, c.macCode) : 0;
    });
    for (uint32_t base : {0u, 0xF000u, 0xF100u, 0xF200u})
        each([&](const SimpleCodeName&, uint32_t byte) { return lookup(symbol, base | byte); });
    each([&](const SimpleCodeName&, uint32_t byte) { return lookup(roman, byte); });
    // Symbolic programs from some producers keep their codes in a subtable
    // marked (3,1).
    each([&](const SimpleCodeName& c, uint32_t byte) { return c.unicode == 0 ? lookup(unicode, byte) : 0; });
    each([&](const SimpleCodeName& c, uint32_t byte) {
        return c.unicode == 0 ? lookup(unicode, 0xF000u | byte) : 0;
    });
    std::vector<uint16_t> out(codes.size(), 0);
    for (size_t code = 0; code < codes.size(); ++code)
        out[code] = static_cast<uint16_t>(std::min<FT_UInt>(found[code], 0xFFFFu));
    if (kept && kept != current) FT_Set_Charmap(face, kept);
    return out;
}

bool ProgramOpens(const FontProgram& program) {
    std::lock_guard<std::mutex> lock(FtMutex());
    CmapKey chosen = kCmapNone;
    uint64_t serial = 0;
    return GetFace(program, chosen, serial) != nullptr;
}

std::vector<uint16_t> GlyphIndicesByName(const FontProgram& program, const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(FtMutex());
    CmapKey chosen = kCmapNone;
    uint64_t serial = 0;
    FT_Face face = GetFace(program, chosen, serial);
    if (!face) return {};
    std::vector<uint16_t> out(names.size(), 0);
    if (!FT_HAS_GLYPH_NAMES(face)) return out;
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty())
            out[i] =
                static_cast<uint16_t>(std::min<FT_UInt>(FT_Get_Name_Index(face, names[i].c_str()), 0xFFFFu));
    return out;
}

std::vector<uint16_t> GlyphIndicesByRawCode(const FontProgram& program) {
    std::lock_guard<std::mutex> lock(FtMutex());
    CmapKey chosen = kCmapNone;
    uint64_t serial = 0;
    FT_Face face = GetFace(program, chosen, serial);
    if (!face) return {};
    std::vector<uint16_t> out(256, 0);
    for (uint32_t code = 0; code < out.size(); ++code)
        out[code] =
            static_cast<uint16_t>(std::min<FT_UInt>(GlyphIndexByChar(face, chosen, code, code), 0xFFFFu));
    return out;
}

double MeasureRunAdvanceByChar(const FontProgram& program, std::string_view text, double size) {
    std::lock_guard<std::mutex> lock(FtMutex());
    if (text.empty()) return 0;
    CmapKey charmap = kCmapNone;
    AdvanceKey key;
    FT_Face face = GetFace(program, charmap, key.face);
    if (!face) return 0;
    key.em = GlyphPixelEm(size);
    if (key.em <= 0) return 0;
    // Advances of earlier runs are reused; FreeType is set up only once a
    // glyph has to be loaded. An advance is kept only after the size was
    // accepted, so a run that finds all of its glyphs kept would have been
    // accepted too.
    GlyphCache& cache = Glyphs();
    bool sized = false;
    double sum = 0;
    for (const char c : text) {
        const uint32_t b = static_cast<unsigned char>(c);
        char16_t unit = 0;
        const uint32_t u = Cp1252Unit(static_cast<uint8_t>(b), unit) ? static_cast<uint32_t>(unit) : b;
        key.index = GlyphIndexByChar(face, charmap, u, b);
        auto found = cache.advances.find(key);
        if (found == cache.advances.end()) {
            if (!sized) {
                if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(key.em)) != 0) return 0;
                FT_Set_Transform(face, nullptr, nullptr);
                sized = true;
            }
            CachedAdvance advance;
            if (face->units_per_EM != 0 &&
                FT_Load_Glyph(face, key.index,
                              FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_LINEAR_DESIGN) == 0) {
                advance.loaded = true;
                advance.units = static_cast<double>(face->glyph->linearHoriAdvance);
                advance.unitsPerEm = face->units_per_EM;
            }
            if (cache.advances.size() >= kMaxAdvanceEntries) cache.advances.clear();
            found = cache.advances.emplace(key, advance).first;
        }
        if (found->second.loaded) sum += found->second.units * key.em / found->second.unitsPerEm;
    }
    return sum;
}

std::vector<const std::string*> FaceCachePrograms() {
    std::lock_guard<std::mutex> lock(FtMutex());
    std::vector<const std::string*> out;
    for (const FaceCacheEntry& entry : FaceCache()) out.push_back(entry.bytes.get());
    return out;
}

GlyphCacheStats GetGlyphCacheStats() {
    std::lock_guard<std::mutex> lock(FtMutex());
    const GlyphCache& cache = Glyphs();
    GlyphCacheStats stats = cache.stats;
    stats.glyphBytes = cache.bytes;
    stats.glyphEntries = cache.lru.size();
    return stats;
}

void ResetGlyphCacheStats() {
    std::lock_guard<std::mutex> lock(FtMutex());
    Glyphs().stats = GlyphCacheStats{};
}

namespace {

std::atomic<uint64_t>& Generation() {
    static std::atomic<uint64_t> generation{0};
    return generation;
}

}  // namespace

uint64_t GlyphCacheGeneration() { return Generation().load(std::memory_order_acquire); }

void ClearGlyphCache() {
    Generation().fetch_add(1, std::memory_order_acq_rel);
    std::lock_guard<std::mutex> lock(FtMutex());
    GlyphCache& cache = Glyphs();
    cache.byKey.clear();
    cache.lru.clear();
    cache.bytes = 0;
    cache.advances.clear();
}

}  // namespace zorva
