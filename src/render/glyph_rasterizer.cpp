#include "render/glyph_rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>

#include "foundation/codepage.h"
#include "foundation/glyph_settings.h"

namespace zorva {

namespace {

constexpr size_t kFaceCacheSize = 8;
constexpr double kNoAngle = 1e-9;
// FreeType keeps the pixel em in 16 bits.
constexpr double kMaxPixelEm = 65535;

struct FaceCacheEntry {
    std::shared_ptr<const std::string> bytes;  // the face reads from these
    uint64_t hash = 0;
    FT_Face face = nullptr;
    CmapKey charmap = kCmapNone;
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

bool SameProgram(const FaceCacheEntry& entry, const FontProgram& program) {
    if (entry.hash != program.Hash || entry.bytes->size() != program.Bytes->size()) return false;
    return entry.bytes == program.Bytes || *entry.bytes == *program.Bytes;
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

// Called with FtMutex held.
FT_Face GetFace(const FontProgram& program, CmapKey& charmap) {
    charmap = kCmapNone;
    if (program.Empty()) return nullptr;
    FT_Library library = GetLibrary();
    if (!library) return nullptr;
    std::vector<FaceCacheEntry>& cache = FaceCache();
    for (size_t i = 0; i < cache.size(); ++i) {
        if (!SameProgram(cache[i], program)) continue;
        if (i > 0)
            std::rotate(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(i),
                        cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        charmap = cache.front().charmap;
        return cache.front().face;
    }
    FaceCacheEntry entry;
    entry.bytes = program.Bytes;
    entry.hash = program.Hash;
    const std::string& bytes = *entry.bytes;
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
    cache.insert(cache.begin(), std::move(entry));
    charmap = cache.front().charmap;
    return cache.front().face;
}

FT_UInt GlyphIndexByChar(FT_Face face, CmapKey charmap, uint32_t u, uint32_t r) {
    switch (charmap) {
        case kCmapUnicode:
            return FT_Get_Char_Index(face, u);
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

FtGlyphBitmap CopyRenderedGlyph(FT_GlyphSlot slot, bool rotated) {
    FtGlyphBitmap out;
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

// The shared steps of both rasterize calls; glyphOf picks the index once the
// face and its charmap are known.
template <class GlyphOf>
FtGlyphBitmap Rasterize(const FontProgram& program, double size, double theta, GlyphOf glyphOf) {
    std::lock_guard<std::mutex> lock(FtMutex());
    CmapKey charmap = kCmapNone;
    FT_Face face = GetFace(program, charmap);
    if (!face) return {};
    const int h = GlyphPixelEm(size);
    if (h <= 0 || !std::isfinite(theta) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(h)) != 0)
        return {};
    const FT_UInt index = glyphOf(face, charmap);
    const bool rotated = std::fabs(theta) >= kNoAngle;
    if (rotated) {
        FT_Matrix matrix;
        matrix.xx = static_cast<FT_Fixed>(std::lround(std::cos(theta) * 65536));
        matrix.xy = static_cast<FT_Fixed>(std::lround(-std::sin(theta) * 65536));
        matrix.yx = static_cast<FT_Fixed>(std::lround(std::sin(theta) * 65536));
        matrix.yy = static_cast<FT_Fixed>(std::lround(std::cos(theta) * 65536));
        FT_Set_Transform(face, &matrix, nullptr);
    } else {
        FT_Set_Transform(face, nullptr, nullptr);
    }
    // With soft glyphs switched off FreeType hints and renders for 1-bit
    // output, which the mono pixel mode below reads as 0 or 255.
    const FT_Int32 flags = FT_LOAD_RENDER | (SoftGlyphRendering() ? 0 : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, index, flags) != 0) return {};
    return CopyRenderedGlyph(face->glyph, rotated);
}

}  // namespace

FontProgram MakeFontProgram(std::string bytes) {
    return MakeFontProgram(std::make_shared<const std::string>(std::move(bytes)));
}

FontProgram MakeFontProgram(std::shared_ptr<const std::string> bytes) {
    FontProgram program;
    if (!bytes) return program;
    program.Hash = std::hash<std::string_view>{}(std::string_view(*bytes));
    program.Bytes = std::move(bytes);
    return program;
}

int GlyphPixelEm(double size) {
    if (std::isnan(size)) return 0;
    const double h = std::floor(size + 0.5);
    if (h > kMaxPixelEm) return 0;
    return h < 1 ? 1 : static_cast<int>(h);
}

FtGlyphBitmap RasterizeGlyphByChar(const FontProgram& program, uint32_t u, uint32_t r, double size,
                                   double theta) {
    if (r == kNoRawCode) r = u;
    return Rasterize(program, size, theta,
                     [&](FT_Face face, CmapKey charmap) { return GlyphIndexByChar(face, charmap, u, r); });
}

FtGlyphBitmap RasterizeGlyphByIndex(const FontProgram& program, uint32_t g, double size, double theta) {
    return Rasterize(program, size, theta, [&](FT_Face, CmapKey) { return static_cast<FT_UInt>(g); });
}

double MeasureRunAdvanceByChar(const FontProgram& program, std::string_view text, double size) {
    std::lock_guard<std::mutex> lock(FtMutex());
    if (text.empty()) return 0;
    CmapKey charmap = kCmapNone;
    FT_Face face = GetFace(program, charmap);
    if (!face) return 0;
    const int h = GlyphPixelEm(size);
    if (h <= 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(h)) != 0) return 0;
    FT_Set_Transform(face, nullptr, nullptr);
    double sum = 0;
    for (const char c : text) {
        const uint32_t b = static_cast<unsigned char>(c);
        char16_t unit = 0;
        const int n = ZorvaMultiByteToWideChar(1252, 0, &c, 1, &unit, 1);
        const uint32_t u = n == 1 ? static_cast<uint32_t>(unit) : b;
        if (FT_Load_Glyph(face, GlyphIndexByChar(face, charmap, u, b), FT_LOAD_DEFAULT) == 0)
            sum += static_cast<double>(face->glyph->advance.x) / 64.0;
    }
    return sum;
}

std::vector<const std::string*> FaceCachePrograms() {
    std::lock_guard<std::mutex> lock(FtMutex());
    std::vector<const std::string*> out;
    for (const FaceCacheEntry& entry : FaceCache()) out.push_back(entry.bytes.get());
    return out;
}

}  // namespace zorva
