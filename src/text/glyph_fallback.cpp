#include "text/glyph_fallback.h"

#include "document/doc.h"
#include "fonts/font_collection.h"
#include "fonts/host_font_search.h"
#include "fonts/tt_font.h"
#include "foundation/strings.h"
#include "foundation/utf8_files.h"
#include "text/doc_fonts.h"
#include "text/host_fonts.h"

namespace zorva {

namespace {

struct FallbackRow {
    uint16_t ranges[4][2];
    const char* names[3];  // a null name ends the list
};

// Host families tried, in order, for characters the active font lacks. The
// ideographs end with a family a stock free host has, in a collection file.
constexpr FallbackRow kFallbackRows[] = {
    {{{0x0900, 0x0DFF}}, {"Nirmala UI", "Mangal"}},
    {{{0x1200, 0x139F}}, {"Ebrima", "Nyala"}},
    {{{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}}, {"Malgun Gothic", "Gulim"}},
    {{{0x0E00, 0x0E7F}}, {"Leelawadee UI", "Tahoma"}},
    {{{0x3040, 0x30FF}, {0x4E00, 0x9FFF}}, {"MS Gothic", "Yu Gothic", "AR PL UMing CN"}},
};

const FallbackRow* RowFor(uint16_t unit) {
    for (const FallbackRow& row : kFallbackRows)
        for (const auto& range : row.ranges)
            if (range[1] != 0 && unit >= range[0] && unit <= range[1]) return &row;
    return nullptr;
}

// Loading a substitute must never change the font the host selected.
class ActiveFontKeeper {
public:
    explicit ActiveFontKeeper(DocFonts& fonts)
        : fonts_(fonts), font_(fonts.currentFont), size_(fonts.fontSize) {}
    ~ActiveFontKeeper() {
        fonts_.currentFont = font_;
        fonts_.fontSize = size_;
    }
    ActiveFontKeeper(const ActiveFontKeeper&) = delete;
    ActiveFontKeeper& operator=(const ActiveFontKeeper&) = delete;

private:
    DocFonts& fonts_;
    int font_;
    double size_;
};

// The font-table index the load made active when it is a TrueType font,
// else -1; the host's active font and size stay as they were.
template <class Load>
int32_t LoadKeepingActive(DocFonts& fonts, Load load) {
    ActiveFontKeeper keep(fonts);
    const int32_t handle = load();
    const int32_t active = fonts.currentFont;
    const auto& entries = fonts.tables.fonts;
    if (handle < 1 || active < 0 || static_cast<size_t>(active) >= entries.size()) return -1;
    return entries[static_cast<size_t>(active)].isTrueType ? active : -1;
}

int32_t LoadTrueTypeKeepingActive(DocFonts& fonts, const std::string& path) {
    return LoadKeepingActive(fonts, [&] { return fonts.LoadFontFromFile(path, fonts.fontSize); });
}

// As LoadTrueTypeKeepingActive, for a program held in memory.
int32_t LoadProgramKeepingActive(DocFonts& fonts, std::string_view program) {
    return LoadKeepingActive(fonts, [&] { return fonts.LoadFontFromBuffer(program, fonts.fontSize); });
}

// The host file and face of a family, found once per document.
HostFontFace HostFaceFor(DocFonts& fonts, const std::string& name) {
    auto& cache = fonts.glyphFallback.hostFaceCache;
    const std::string key = name + "|0";
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    return cache[key] = FindSystemFontFace(fonts.HostScan(), name, 0);
}

// The font-table index of a host face. A face of a collection is cut out
// into a program of its own, so that it subsets and embeds as a plain font.
int32_t LoadHostFaceIdx(DocFonts& fonts, const HostFontFace& face) {
    if (face.path.empty()) return -1;
    if (!face.collection) return fonts.LoadSubstFontIdx(face.path);
    auto& loaded = fonts.glyphFallback.collectionFaces;
    for (const auto& known : loaded)
        if (known.face == face.face && dstr::SameText(known.path, face.path)) return known.index;
    std::string bytes;
    // Like an unopenable path, an unreadable file is not remembered.
    if (ReadFontFile(face.path, bytes) != FileReadStatus::kOk) return -1;
    const std::string program = ExtractCollectionFace(bytes, static_cast<uint32_t>(face.face));
    const int32_t index = program.empty() ? -1 : LoadProgramKeepingActive(fonts, program);
    loaded.push_back({face.path, face.face, index});
    return index;
}

}  // namespace

HostFontScan& DocFonts::HostScan() { return doc_.Part<HostFonts>().scan; }

std::string DocFonts::SubstSystemFontPath(const std::string& name, int32_t style) {
    if (name.empty()) return {};
    auto& cache = glyphFallback.systemFontPathCache;
    const std::string key = name + "|" + std::to_string(style & 3);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    return cache[key] = FindSystemFontPath(HostScan(), name, style);
}

bool DocFonts::FontHasGlyphW(int32_t index, uint16_t unit) const {
    if (index < 0 || static_cast<size_t>(index) >= tables.fonts.size()) return false;
    const FontEntry& entry = tables.fonts[static_cast<size_t>(index)];
    if (!entry.isTrueType || entry.ttIndex < 0 || static_cast<size_t>(entry.ttIndex) >= tables.ttFonts.size())
        return false;
    return GetCharGlyphID(tables.ttFonts[static_cast<size_t>(entry.ttIndex)], unit) != 0;
}

int32_t DocFonts::LoadSubstFontIdx(const std::string& path) {
    if (path.empty()) return -1;
    GlyphFallbackTables& cache = glyphFallback;
    for (size_t i = 0; i < cache.substFontPaths.size(); ++i)
        if (dstr::SameText(cache.substFontPaths[i], path)) return cache.substFontIndexes[i];
    if (!RptFileExistsUtf8(path)) return -1;
    const int32_t index = LoadTrueTypeKeepingActive(*this, path);
    cache.substFontPaths.push_back(path);
    cache.substFontIndexes.push_back(index);
    return index;
}

int32_t DocFonts::EnsureUnicodeFallbackFontIdx() {
    int32_t& fallback = glyphFallback.unicodeFallbackFont;
    if (fallback >= 0 && static_cast<size_t>(fallback) < tables.fonts.size()) return fallback;
    std::string path;
    for (const char* name : {"Arial", "Segoe UI", "Tahoma"})
        if (path.empty()) path = SubstSystemFontPath(name, 0);
    if (path.empty()) return -1;
    const int32_t index = LoadTrueTypeKeepingActive(*this, path);
    if (index >= 0) fallback = index;
    return fallback;
}

int32_t DocFonts::ResolveGlyphFontIdx(uint16_t unit) {
    const int32_t active = currentFont;
    if (FontHasGlyphW(active, unit)) return active;
    if (const FallbackRow* row = RowFor(unit)) {
        for (const char* name : row->names) {
            if (!name) break;
            const int32_t index = LoadHostFaceIdx(*this, HostFaceFor(*this, name));
            if (index >= 0 && FontHasGlyphW(index, unit)) return index;
        }
    }
    const int32_t fallback = EnsureUnicodeFallbackFontIdx();
    if (fallback >= 0 && FontHasGlyphW(fallback, unit)) return fallback;
    return active;
}

int32_t DocFonts::ResolveGlyphFontIdxBase(uint16_t unit, int32_t base) {
    if (FontHasGlyphW(base, unit)) return base;
    const int32_t saved = currentFont;
    currentFont = base;
    const int32_t index = ResolveGlyphFontIdx(unit);
    currentFont = saved;
    return index;
}

int32_t DocFonts::ResolveNamedFontIdx(const std::string& name, bool bold, bool italic) {
    const int32_t style = (bold ? 1 : 0) | (italic ? 2 : 0);
    std::string path = SubstSystemFontPath(name, style);
    if (path.empty()) path = SubstSystemFontPath(name, 0);
    return path.empty() ? -1 : LoadSubstFontIdx(path);
}

void DocFonts::StampFontSizeH(int32_t index, double size) {
    auto& fonts = tables.fonts;
    if (index >= 0 && static_cast<size_t>(index) < fonts.size() && size > 0)
        fonts[static_cast<size_t>(index)].size = size;
}

}  // namespace zorva
