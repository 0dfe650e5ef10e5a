// Loading a TrueType or OpenType program into its record, and the small
// lookups that answer from the record alone.

#include <algorithm>
#include <cmath>

#include "fonts/sfnt_bytes.h"
#include "fonts/tt_cmap.h"
#include "fonts/tt_font.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// LoadCore fills this by position, so the order of these members must match its list of find
// calls; swapping two here would hand one reader another reader's table.
struct Tables {
    SfntTable head, hhea, maxp, hmtx, cmap, os2, name, post, vhea, vmtx, kern, cff;
};

bool Within(const SfntBytes& in, const SfntTable& t) { return t.Present() && in.Holds(t.offset, t.length); }

// Offset of the face's table directory: 0, or the first face of a
// collection; false when the collection header points nowhere.
bool FaceBase(const SfntBytes& in, uint64_t& base) {
    base = 0;
    if (in.Size() < 16 || in.Data().substr(0, 4) != "ttcf") return true;
    // Offset 12 of a collection header holds the offset of its first face. Table offsets count
    // from the start of the whole program even in a collection, so base serves only to locate the
    // directory.
    const uint32_t first = in.U32(12);
    if (first & 0x80000000u || !in.Holds(first, 12)) return false;
    base = first;
    return true;
}

// Advances from a metrics table of `longs` long records; the glyphs past
// them repeat the last one.
std::vector<uint16_t> ReadAdvances(const SfntBytes& in, uint32_t offset, uint32_t longs, uint16_t glyphs) {
    std::vector<uint16_t> out(glyphs, 0);
    const uint32_t n = std::min<uint32_t>(longs, glyphs);
    for (uint32_t j = 0; j < n; ++j) out[j] = in.U16(offset + 4ull * j);
    // Example: 3 long records with advances 500, 600, 700 and 5 glyphs give 500, 600, 700, 700,
    // 700. With longs at 0 there is no record to repeat and every advance stays 0.
    if (longs != 0 && longs < glyphs) std::fill(out.begin() + longs, out.end(), out[longs - 1]);
    return out;
}

// Must run after ReadRequired, because the fallback cap height is a share of f.ascender: 1000
// gives 716. A table shorter than 74 bytes is ignored whole, so hasOS2 and hasPanose are set
// together or not at all.
void ReadOS2(const SfntBytes& in, const SfntTable& t, ZorvaTTFont& f) {
    bool capFromTable = false;
    if (Within(in, t) && t.length >= 74) {
        f.typoAscender = in.S16(t.offset + 68);
        f.typoDescender = in.S16(t.offset + 70);
        f.typoLineGap = in.S16(t.offset + 72);
        f.fsSelection = in.U16(t.offset + 62);
        f.panoseFamily = in.U8(t.offset + 32);
        f.panoseSerif = in.U8(t.offset + 33);
        f.panoseProportion = in.U8(t.offset + 35);
        f.hasOS2 = f.hasPanose = true;
        // The cap height at offset 88 exists only from table version 2 on, and reading it takes 90
        // bytes.
        if (in.U16(t.offset) >= 2 && t.length >= 90) {
            f.capHeight = in.S16(t.offset + 88);
            capFromTable = true;
        }
    }
    if (!capFromTable) f.capHeight = static_cast<int16_t>(RoundHalfEven(f.ascender * 0.716));
}

// All or nothing: after an early return vAdvances is empty and hasVMetrics false, and
// GetGlyphAdvanceV then answers with the em for every glyph.
void ReadVertical(const SfntBytes& in, const Tables& t, ZorvaTTFont& f) {
    if (!Within(in, t.vhea) || t.vhea.length < 36 || !Within(in, t.vmtx)) return;
    const uint16_t longs = in.U16(t.vhea.offset + 34);
    if (longs == 0 || t.vmtx.length < 4u * longs) return;
    f.vAdvances = ReadAdvances(in, t.vmtx.offset, longs, f.numGlyphs);
    f.hasVMetrics = true;
}

// Takes the first subtable that holds horizontal kerning in format 0 and stops there; later ones
// are not merged in. Pairs keep their table order, and the binary search in GetKerningTTF relies
// on that order being ascending by left, then right glyph.
void ReadKern(const SfntBytes& in, const SfntTable& t, ZorvaTTFont& f) {
    if (!Within(in, t) || t.length < 4 || in.U16(t.offset) != 0) return;
    const uint16_t nTables = in.U16(t.offset + 2);
    if (nTables == 0 || t.length < 10) return;
    const uint64_t end = static_cast<uint64_t>(t.offset) + t.length;
    uint64_t at = t.offset + 4ull;
    for (uint32_t seen = 1;; ++seen) {
        const uint16_t length = in.U16(at + 2);
        // A zero length would hold the walk on the same subtable, so it ends the search, as does a
        // subtable running past the table's end.
        if (length == 0 || at + length > end) return;
        const uint16_t coverage = in.U16(at + 4);
        // A zero high byte of coverage means format 0; bit 0 marks horizontal data and bit 1
        // minimum values instead of kerning. The pairs start 14 bytes in, after 6 bytes of
        // subtable header and 8 of format header.
        if (coverage <= 0xFF && (coverage & 1) && !(coverage & 2) && at + 14 <= end) {
            // The stated pair count is cut to what the subtable can hold: a length of 26 leaves
            // room for (26 - 14) / 6 = 2 pairs, even if the count says 100.
            const uint32_t fit = length >= 14 ? (length - 14u) / 6u : 0;
            const uint32_t pairs = std::min<uint32_t>(in.U16(at + 6), fit);
            f.kernPairs.resize(pairs);
            for (uint32_t i = 0; i < pairs; ++i) {
                const uint64_t p = at + 14 + 6ull * i;
                f.kernPairs[i] = {in.U16(p), in.U16(p + 2), in.S16(p + 4)};
            }
            return;
        }
        at += length;
        if (seen >= nTables || at + 6 > end) return;
    }
}

void ReadPost(const SfntBytes& in, const SfntTable& t, ZorvaTTFont& f) {
    // Only the first 16 bytes must lie inside the program, so a post table whose tail is cut off
    // still yields these values.
    if (!t.Present() || !in.Holds(t.offset, 16) || t.length < 16) return;
    // The angle is signed 16.16 fixed point: 0xFFF40000 reads as -12.0.
    f.italicAngle = static_cast<int32_t>(in.U32(t.offset + 4)) / 65536.0;
    f.underlinePosition = in.S16(t.offset + 8);
    f.underlineThickness = in.S16(t.offset + 10);
    f.isFixedPitch = in.U32(t.offset + 12) != 0;
}

void ReadNames(const SfntBytes& in, const SfntTable& t, ZorvaTTFont& f) {
    if (!Within(in, t) || t.length < 6) return;
    const uint16_t count = in.U16(t.offset + 2);
    if (count == 0 || 12ull * count + 6 > t.length) return;
    const uint64_t storage = t.offset + static_cast<uint64_t>(in.U16(t.offset + 4));
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t rec = t.offset + 6ull + 12ull * i;
        const uint16_t id = in.U16(rec + 6);
        // Only Windows Unicode records in US English count, id 1 for the family and 6 for the
        // PostScript name. If several match, the last readable one wins.
        if (in.U16(rec) != 3 || in.U16(rec + 2) != 1 || in.U16(rec + 4) != 0x0409 || (id != 1 && id != 6))
            continue;
        const uint16_t length = in.U16(rec + 8);
        const uint64_t at = storage + in.U16(rec + 10);
        if (!in.Holds(at, length)) continue;
        std::u16string text(length / 2u, u'\0');
        for (size_t k = 0; k < text.size(); ++k) text[k] = static_cast<char16_t>(in.U16(at + 2 * k));
        (id == 1 ? f.familyName : f.psName) = std::move(text);
    }
}

std::u16string StemOfPath(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "C:\fonts\arial.ttf" gives "arial". A separator after the last dot, as in "a.ttc:1", means
    // the dot does not start a plain extension, so the name is kept whole.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && name.find_first_of("\\/:", dot) == std::string_view::npos)
        name = name.substr(0, dot);
    std::u16string out;
    for (char c : name) out += static_cast<char16_t>(static_cast<uint8_t>(c));
    return out;
}

void CompleteNames(std::string_view sourcePath, ZorvaTTFont& f) {
    // The PostScript name is settled first: a family "Noto Sans" gives "NotoSans", and without a
    // family the file stem is used, which then also fills the family below. A program loaded from
    // memory has no path, so both names can stay empty.
    if (f.psName.empty()) {
        for (char16_t c : f.familyName)
            if (c != u' ') f.psName += c;
        if (f.familyName.empty()) f.psName = StemOfPath(sourcePath);
    }
    if (f.familyName.empty()) f.familyName = f.psName;
}

// Bounds that are inverted or empty come from a damaged table and are
// left unset, so the caller keeps its own estimate.
void ReadBounds(const SfntBytes& in, const SfntTable& head, ZorvaTTFont& f) {
    if (head.length < 44) return;
    const int16_t x0 = in.S16(head.offset + 36), y0 = in.S16(head.offset + 38);
    const int16_t x1 = in.S16(head.offset + 40), y1 = in.S16(head.offset + 42);
    if (x0 >= x1 || y0 >= y1) return;
    f.xMin = x0;
    f.yMin = y0;
    f.xMax = x1;
    f.yMax = y1;
    f.hasBBox = true;
}

// Sets the values later readers build on: ascender for ReadOS2 and numGlyphs for ReadVertical and
// ReadCmapTable. It therefore runs before them.
bool ReadRequired(const SfntBytes& in, const Tables& t, ZorvaTTFont& f) {
    for (const SfntTable* req : {&t.head, &t.hhea, &t.maxp, &t.hmtx, &t.cmap})
        if (!Within(in, *req)) return false;
    if (t.head.length < 20 || t.hhea.length < 36 || t.maxp.length < 6) return false;
    f.unitsPerEm = in.U16(t.head.offset + 18);
    // Text widths are divided by this value, so a zero is replaced here.
    if (f.unitsPerEm == 0) f.unitsPerEm = 1000;
    if (t.head.length >= 46) f.macStyle = in.U16(t.head.offset + 44);
    ReadBounds(in, t.head, f);
    f.ascender = in.S16(t.hhea.offset + 4);
    f.descender = in.S16(t.hhea.offset + 6);
    f.lineGap = in.S16(t.hhea.offset + 8);
    f.numHMetrics = in.U16(t.hhea.offset + 34);
    f.numGlyphs = in.U16(t.maxp.offset + 4);
    // ReadAdvances does not compare its reads with the table length, so this test has to come
    // first.
    if (f.numGlyphs == 0 || t.hmtx.length < 4u * f.numHMetrics) return false;
    f.advances = ReadAdvances(in, t.hmtx.offset, f.numHMetrics, f.numGlyphs);
    return true;
}

}  // namespace

bool LoadCore(std::string_view program, std::string_view sourcePath, ZorvaTTFont& font) {
    // The reset comes before any check, so a refused program leaves no data of an earlier font
    // behind. The program view must not point into font.program, whose bytes are replaced here.
    font = ZorvaTTFont{};
    const SfntBytes in(program);
    uint64_t base = 0;
    if (in.Size() < 12 || !FaceBase(in, base)) return false;
    const std::string_view version = program.substr(base, 4);
    // The explicit length is needed because the tag starts with a zero byte, which would otherwise
    // end the literal at once.
    if (version != std::string_view("\0\1\0\0", 4) && version != "true" && version != "OTTO") return false;
    font.isCFF = version == "OTTO";
    auto find = [&](const char(&tag)[5]) { return FindSfntTable(in, base, SfntTag(tag)); };
    const Tables t{find("head"), find("hhea"), find("maxp"), find("hmtx"), find("cmap"), find("OS/2"),
                   find("name"), find("post"), find("vhea"), find("vmtx"), find("kern"), find("CFF ")};
    if (!ReadRequired(in, t, font)) return false;
    ReadOS2(in, t.os2, font);
    font.advanceWidthMax = in.U16(t.hhea.offset + 10);
    ReadVertical(in, t, font);
    ReadKern(in, t.kern, font);
    if (font.isCFF && Within(in, t.cff)) {
        font.cffOffset = t.cff.offset;
        font.cffLength = t.cff.length;
    }
    ReadPost(in, t.post, font);
    if (!ReadCmapTable(in, t.cmap, font)) return false;
    ReadNames(in, t.name, font);
    CompleteNames(sourcePath, font);
    // The copy and the loaded flag come last; after a refusal some metrics may be filled in, but
    // loaded is still false.
    font.program.assign(program);
    font.loaded = true;
    return true;
}

FileReadStatus ReadFontFile(const std::string& path, std::string& out) {
    return ReadRegularFile(path, out, kMaxFontFileBytes);
}

bool LoadTTFont(const std::string& path, ZorvaTTFont& font) {
    // Reset here as well, since a failed read returns before LoadCore can do it.
    font = ZorvaTTFont{};
    std::string bytes;
    if (ReadFontFile(path, bytes) != FileReadStatus::kOk || bytes.size() < 12) return false;
    return LoadCore(bytes, path, font);
}

bool LoadTTFontFromMemory(std::string_view program, ZorvaTTFont& font) { return LoadCore(program, {}, font); }

void FreeTTFont(ZorvaTTFont& font) {
    // Swapping with an empty temporary releases the memory, which clear() need not do. Lookups
    // still work afterwards: glyph ids and horizontal advances come back as 0.
    std::string().swap(font.program);
    std::vector<uint16_t>().swap(font.advances);
    std::vector<uint16_t>().swap(font.vAdvances);
    std::vector<uint16_t>().swap(font.charToGlyph);
    font.supplementaryGlyphs.clear();
    font.loaded = false;
}

uint16_t GetCharGlyphID(const ZorvaTTFont& font, uint16_t code) {
    // The map is either empty or full size, so this one test covers every 16-bit code.
    return font.charToGlyph.size() == 65536 ? font.charToGlyph[code] : 0;
}

uint16_t GetCodePointGlyphID(const ZorvaTTFont& font, uint32_t codePoint) {
    if (codePoint <= 0xFFFF) return GetCharGlyphID(font, static_cast<uint16_t>(codePoint));
    const auto& extra = font.supplementaryGlyphs;
    // The binary search relies on ReadCmapTable leaving the list sorted with each code point once.
    const auto it = std::lower_bound(extra.begin(), extra.end(), codePoint,
                                     [](const auto& entry, uint32_t cp) { return entry.first < cp; });
    return it != extra.end() && it->first == codePoint ? it->second : 0;
}

int GetGlyphAdvance(const ZorvaTTFont& font, uint16_t glyph) {
    if (font.advances.empty()) return 0;
    return glyph < font.advances.size() ? font.advances[glyph] : font.advances.back();
}

int GetGlyphAdvanceV(const ZorvaTTFont& font, uint16_t glyph) {
    if (!font.hasVMetrics || font.vAdvances.empty()) return font.unitsPerEm ? font.unitsPerEm : 1000;
    return glyph < font.vAdvances.size() ? font.vAdvances[glyph] : font.vAdvances.back();
}

int GetKerningTTF(const ZorvaTTFont& font, uint16_t left, uint16_t right) {
    // Left and right form one sortable number: the pair (3, 5) becomes 0x00030005.
    const uint32_t key = (static_cast<uint32_t>(left) << 16) | right;
    const auto& pairs = font.kernPairs;
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), key, [](const ZorvaKernPair& p, uint32_t k) {
        return ((static_cast<uint32_t>(p.left) << 16) | p.right) < k;
    });
    if (it == pairs.end() || ((static_cast<uint32_t>(it->left) << 16) | it->right) != key) return 0;
    return it->value;
}

uint32_t NextCodePoint(std::u16string_view text, size_t& i) {
    const char16_t u = text[i++];
    // Requires i < text.size() on entry. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000u + ((u - 0xD800u) << 10) + (text[i++] - 0xDC00u);
    return u;
}

bool IsItalicProgram(const ZorvaTTFont& font) {
    const double angle = font.italicAngle;
    const bool slanted = std::isfinite(angle) && angle != 0 && std::fabs(angle) < 90;
    return slanted || (font.macStyle & 2) != 0 || (font.fsSelection & 1) != 0;
}

double CalcTextWidthTT(const ZorvaTTFont& font, std::string_view text, double size) {
    std::u16string units;
    units.reserve(text.size());
    // Each byte becomes one code point from 0 to 255. Without the uint8_t cast a signed char 0xE9
    // would widen to 0xFFE9.
    for (char c : text) units += static_cast<char16_t>(static_cast<uint8_t>(c));
    return CalcTextWidthTTW(font, units, size);
}

double CalcTextWidthTTW(const ZorvaTTFont& font, std::u16string_view text, double size) {
    if (!font.loaded || font.unitsPerEm == 0 || text.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < text.size();)
        sum += GetGlyphAdvance(font, GetCodePointGlyphID(font, NextCodePoint(text, i)));
    // Advances of 500 and 600 at 1000 units per em and size 12 give 1100 / 1000 * 12 = 13.2.
    return sum / font.unitsPerEm * size;
}

}  // namespace zorva
