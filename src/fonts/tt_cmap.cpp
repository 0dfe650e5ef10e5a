#include "fonts/tt_cmap.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zorva {

namespace {

constexpr uint32_t kMaxCodePoint = 0x10FFFF;
// Supplementary mappings kept per glyph of the program: each format-12
// group maps consecutive glyphs, so an honest table names each glyph about
// once; twice the glyph count leaves room for duplicates while a few bytes
// of groups repeating one range can no longer fill memory.
constexpr uint64_t kSupplementaryPerGlyph = 2;
// Codes walked in one subtable's groups: every BMP code once and every
// supplementary mapping kept. Groups that repeat ranges stop there, so
// the walk stays linear too.
uint64_t GroupCodeBudget(const ZorvaTTFont& font) {
    return 0x10000 + kSupplementaryPerGlyph * font.numGlyphs;
}

// Mappings above U+FFFF in reading order; the last one read for a code wins.
using Supplementary = std::vector<std::pair<uint32_t, uint16_t>>;

struct Subtable {
    uint64_t start = 0;
    uint16_t format = 0;
    bool found = false;
};

void StoreGlyph(ZorvaTTFont& font, Supplementary& extra, uint32_t code, uint32_t glyph) {
    const uint16_t g = glyph < font.numGlyphs ? static_cast<uint16_t>(glyph) : 0;
    if (code <= 0xFFFF) {
        if (code != 0xFFFF) font.charToGlyph[code] = g;
    } else if (g != 0 && extra.size() < kSupplementaryPerGlyph * font.numGlyphs) {
        extra.emplace_back(code, g);
    }
}

void ParseFormat4(const SfntBytes& in, uint64_t at, ZorvaTTFont& font) {
    const uint64_t avail = std::min<uint64_t>(in.Size() - at, 65535);
    if (avail < 14) return;
    const uint32_t segCount = in.U16(at + 6) / 2u;
    if (segCount < 1 || avail < 8ull * segCount + 16) return;
    const uint64_t ends = at + 14, starts = ends + 2ull * segCount + 2;
    const uint64_t deltas = starts + 2ull * segCount, ranges = deltas + 2ull * segCount;
    // A lookup takes the first segment ending at or above a code, so each
    // segment governs only the codes above every earlier end: the walk
    // visits each code once however many segments overlap.
    uint32_t governed = 0;
    for (uint32_t i = 0; i < segCount; ++i) {
        const uint32_t startCode = in.U16(starts + 2ull * i), endCode = in.U16(ends + 2ull * i);
        if (startCode == 0xFFFF) break;
        const uint32_t from = std::max(startCode, governed);
        governed = std::max(governed, endCode + 1);
        if (endCode < from) continue;
        const uint16_t delta = in.U16(deltas + 2ull * i), rangeOffset = in.U16(ranges + 2ull * i);
        for (uint32_t c = from; c <= endCode && c < 0xFFFF; ++c) {
            uint32_t g = 0;
            if (rangeOffset == 0) {
                g = (c + delta) & 0xFFFF;
            } else {
                const uint64_t word = ranges + 2ull * i + rangeOffset + 2ull * (c - startCode);
                const uint16_t raw = word + 2 <= at + avail ? in.U16(word) : 0;
                g = raw ? (raw + delta) & 0xFFFFu : 0;
            }
            font.charToGlyph[c] = g < font.numGlyphs ? static_cast<uint16_t>(g) : 0;
        }
    }
}

void ParseFormat12(const SfntBytes& in, uint64_t at, ZorvaTTFont& font, Supplementary& extra) {
    if (!in.Holds(at, 16)) return;
    const uint64_t avail = std::min<uint64_t>(in.U32(at + 4), in.Size() - at);
    const uint64_t groups = std::min<uint64_t>(in.U32(at + 12), avail >= 16 ? (avail - 16) / 12 : 0);
    uint64_t budget = GroupCodeBudget(font);
    for (uint64_t i = 0; i < groups && budget > 0; ++i) {
        const uint64_t rec = at + 16 + 12 * i;
        const uint32_t first = in.U32(rec), last = std::min(in.U32(rec + 4), kMaxCodePoint);
        const uint32_t glyph0 = in.U32(rec + 8);
        if (last < first || glyph0 >= font.numGlyphs) continue;
        // Glyphs past the font's count map nowhere, so the walk stops there.
        const uint64_t span = std::min<uint64_t>({last - first + 1ull, font.numGlyphs - glyph0, budget});
        budget -= span;
        for (uint64_t k = 0; k < span; ++k)
            StoreGlyph(font, extra, static_cast<uint32_t>(first + k), static_cast<uint32_t>(glyph0 + k));
    }
}

}  // namespace

bool ReadCmapTable(const SfntBytes& in, const SfntTable& cmap, ZorvaTTFont& font) {
    if (cmap.length < 4) return false;
    const uint16_t count = in.U16(cmap.offset + 2);
    if (cmap.length < 8u * count + 4u) return false;
    // Candidates in order of preference: Windows Unicode BMP, Windows full
    // Unicode, Windows symbol, then the Unicode platform. A subtable of a
    // format this reader does not know lets the next candidate in.
    Subtable bmp, full, symbol, unicode;
    bool symbolRecord = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t rec = cmap.offset + 4ull + 8ull * i;
        const uint16_t platform = in.U16(rec), encoding = in.U16(rec + 2);
        const uint32_t offset = in.U32(rec + 4);
        const uint64_t start = static_cast<uint64_t>(cmap.offset) + offset;
        const bool usable = offset != 0 && in.Holds(start, 6);
        const uint16_t format = usable ? in.U16(start) : 0;
        const bool known = format == 4 || format == 12;
        Subtable* slot = nullptr;
        if (platform == 3 && encoding == 1)
            slot = &bmp;
        else if (platform == 3 && encoding == 10)
            slot = &full;
        else if (platform == 0)
            slot = &unicode;
        else if (platform == 3 && encoding == 0) {
            symbolRecord = true;
            slot = &symbol;
        }
        if (!slot || !known) continue;
        // Among Unicode-platform subtables a format 12 one wins.
        if (slot->found && !(slot == &unicode && format == 12 && slot->format != 12)) continue;
        *slot = {start, format, true};
    }
    const Subtable* chosen = bmp.found ? &bmp : full.found ? &full : symbol.found ? &symbol : &unicode;
    font.symbolCmap = !bmp.found && !full.found && symbolRecord;
    const Subtable* wide = full.found ? &full : (unicode.found && unicode.format == 12) ? &unicode : nullptr;
    if (!chosen->found && !wide) return true;
    font.charToGlyph.assign(65536, 0);
    Supplementary extra;
    if (wide && wide != chosen) ParseFormat12(in, wide->start, font, extra);
    if (chosen->found) {
        if (chosen->format == 4)
            ParseFormat4(in, chosen->start, font);
        else
            ParseFormat12(in, chosen->start, font, extra);
    }
    // Ascending by code, the mapping read last kept for a repeated code.
    std::stable_sort(extra.begin(), extra.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < extra.size(); ++i)
        if (i + 1 == extra.size() || extra[i + 1].first != extra[i].first) extra[kept++] = extra[i];
    extra.resize(kept);
    font.supplementaryGlyphs = std::move(extra);
    return true;
}

}  // namespace zorva
