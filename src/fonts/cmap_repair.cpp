/*
 * Rebuilds the cmap of a TrueType program that has no platform 3 record: the existing subtables
 * are copied, and a (3,0) one is added from the glyphs they give the codes 0 to 255. A program
 * with no cmap table gets one made from the glyph count in maxp. The per-format lookups report 0
 * for an unmapped code, and RepairedCmap returns an empty string to give up, on which
 * EnsureTTFCmap hands back the input bytes unchanged. TTFHasWinUnicodeCmap is a separate query
 * that alters nothing.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "fonts/sfnt_assemble.h"
#include "fonts/sfnt_bytes.h"
#include "fonts/sfnt_repair.h"
#include "foundation/checked_int.h"

namespace zorva {

namespace {

// The last directory record with the tag; the directory must fit.
SfntTable LastTable(const SfntBytes& in, uint32_t tag) {
    SfntTable found;
    const uint16_t count = in.U16(4);
    for (uint32_t i = 0; i < count; ++i) {
        // Records of 16 bytes follow the 12-byte header, so record 2 starts at 44; its offset and
        // length sit 8 and 12 bytes in.
        const uint64_t rec = 12 + 16ull * i;
        // No early exit, so a later duplicate overwrites an earlier one. An absent tag leaves the
        // default value, which is why callers ask LastTablePresent first.
        if (in.U32(rec) == tag) found = {in.U32(rec + 8), in.U32(rec + 12)};
    }
    return found;
}

bool LastTablePresent(const SfntBytes& in, uint32_t tag) {
    const uint16_t count = in.U16(4);
    for (uint32_t i = 0; i < count; ++i)
        if (in.U32(12 + 16ull * i) == tag) return true;
    return false;
}

uint16_t Format4Glyph(const SfntBytes& in, uint64_t sub, uint32_t code) {
    const uint16_t segX2 = in.U16(sub + 6);
    // 16 bytes are the 14-byte header and the pad word after the end codes; the four parallel
    // arrays take segX2 bytes each.
    if (!in.Holds(sub, 14) || !in.Holds(sub, 16 + 4ull * segX2) || segX2 <= 1) return 0;
    for (uint32_t i = 0; i < segX2 / 2u; ++i) {
        // Segments ascend by end code, so the first whose end reaches the code is the only
        // candidate; if it starts above the code, the code lies in a gap.
        if (in.U16(sub + 14 + 2ull * i) < code) continue;
        const uint32_t start = in.U16(sub + 16 + segX2 + 2ull * i);
        if (code < start) return 0;
        const uint16_t delta = in.U16(sub + 16 + 2ull * segX2 + 2ull * i);
        const uint64_t rangeAt = sub + 16 + 3ull * segX2 + 2ull * i;
        const uint16_t range = in.U16(rangeAt);
        // The sum wraps at 65536: code 65 with delta 65500 gives glyph 29.
        if (range == 0) return static_cast<uint16_t>(code + delta);
        // The range offset counts from its own position in the array, not from the start of the
        // subtable.
        const uint64_t glyphAt = rangeAt + range + 2ull * (code - start);
        if (!in.Holds(glyphAt, 2)) return 0;
        const uint16_t g = in.U16(glyphAt);
        // A stored 0 means no glyph and must stay 0; adding the delta would turn it into a real
        // glyph number.
        return g ? static_cast<uint16_t>(g + delta) : 0;
    }
    return 0;
}

uint16_t SingleByteGlyph(const SfntBytes& in, uint64_t sub, uint32_t code) {
    if (!in.Holds(sub, 8)) return 0;
    switch (in.U16(sub)) {
        case 0:
            // 262 is the 6-byte header plus 256 one-byte glyph numbers, so the code must be below
            // 256.
            return in.Holds(sub, 262) ? in.U8(sub + 6 + code) : 0;
        case 4:
            return Format4Glyph(in, sub, code);
        case 6: {
            const uint32_t first = in.U16(sub + 6), count = in.U16(sub + 8);
            if (!in.Holds(sub, 10 + 2ull * count) || code < first || code >= first + count) return 0;
            return in.U16(sub + 10 + 2ull * (code - first));
        }
        default:
            return 0;
    }
}

// One cmap record. The offset is 64 bits wide so that any 32-bit file value and the -1 marker both
// fit.
struct Encoding {
    uint16_t platform = 0, encoding = 0;
    int64_t offset = 0;  // relative to cmap; -1 for the synthesised subtable
};

// (3,0) format 4 reaching code c as U+F000 + c for the mapped range: codes
// of a symbol map, which a (3,1) label would pass off as Unicode.
std::string WindowsSubtable(const std::array<uint16_t, 256>& codes, uint32_t first, uint32_t last) {
    std::string s;
    // The length is 32 fixed bytes plus two per code: codes 65 to 67 give 34 + 2 * 2 = 38.
    for (uint32_t v : {4u, 34 + 2 * (last - first), 0u, 4u, 4u, 1u, 0u}) SfntAppendU16(s, v);
    // Two segments: the mapped range, and the closing 0xFFFF one whose delta of 1 wraps to glyph
    // 0. The range offset 4 steps over both range offset words to the glyph array right behind
    // them.
    for (uint32_t v : {0xF000 + last, 0xFFFFu, 0u, 0xF000 + first, 0xFFFFu, 0u, 1u, 4u, 0u})
        SfntAppendU16(s, v);
    // Codes inside the range without a glyph are written as 0, so one segment covers the gaps.
    for (uint32_t c = first; c <= last; ++c) SfntAppendU16(s, codes[c]);
    return s;
}

// The new cmap table, or empty when the existing one cannot be rebuilt.
std::string RepairedCmap(const SfntBytes& in, const SfntTable& cmap) {
    const uint16_t numSub = in.U16(cmap.offset + 2);
    if (!in.Holds(cmap.offset, 4) || !in.Holds(cmap.offset, cmap.length) ||
        !in.Holds(cmap.offset + 4, 8ull * numSub))
        return {};
    std::vector<Encoding> records;
    for (uint32_t i = 0; i < numSub; ++i) {
        const uint64_t rec = cmap.offset + 4 + 8ull * i;
        records.push_back({in.U16(rec), in.U16(rec + 2), static_cast<int64_t>(in.U32(rec + 4))});
        // A platform 3 record of any encoding ends the repair, so the record added below never
        // duplicates one.
        if (records.back().platform == 3) return {};
    }
    // Each subtable once, by offset; sorted, so that tens of thousands of
    // records cost no quadratic walk.
    std::vector<int64_t> distinct;
    distinct.reserve(records.size());
    for (const Encoding& r : records) distinct.push_back(r.offset);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const int64_t size = static_cast<int64_t>(in.Size());
    std::string body;
    std::vector<std::pair<int64_t, int64_t>> moved;  // old offset, new offset
    std::vector<std::string_view> bytes;             // each subtable's bytes, by offset
    // Subtables start after the header and one record more than before: two old records give 4 + 8
    // * 3 = 28.
    const int64_t dataStart = 4 + 8ll * (numSub + 1);
    for (int64_t old : distinct) {
        const int64_t at = static_cast<int64_t>(cmap.offset) + old;
        if (at + 4 > size) return {};
        const int64_t limit =
            std::min(size - at, std::max<int64_t>(0, static_cast<int64_t>(cmap.length) - old));
        const uint16_t format = in.U16(at);
        // Formats 8 and later state a 32-bit length (14 right after the
        // format, the others after a reserved word).
        const int64_t stored = format < 8 ? in.U16(at + 2) : format == 14 ? in.U32(at + 2) : in.U32(at + 4);
        // A stated length that is zero or passes the limit is replaced by the limit, the bytes
        // left in both the table and the file.
        const int64_t length = stored != 0 && stored <= limit ? stored : limit;
        if (length <= 0) return {};
        // Subtables of an honest table lie side by side inside it; copies
        // that together outgrow the table come from overlapping records.
        if (length > static_cast<int64_t>(cmap.length) - static_cast<int64_t>(body.size())) return {};
        // Filled in ascending order of old offset, which the binary search for the new offsets
        // relies on.
        moved.emplace_back(old, dataStart + static_cast<int64_t>(body.size()));
        bytes.push_back(in.Data().substr(static_cast<size_t>(at), static_cast<size_t>(length)));
        body.append(bytes.back());
    }

    // The first record, in table order, that maps a code gives its glyph.
    // Lookups read only their subtable's bytes, so the work stays linear
    // in the table however the records overlap.
    std::vector<std::string_view> lookupOrder;
    std::vector<bool> listed(distinct.size(), false);
    for (const Encoding& r : records) {
        const size_t k = static_cast<size_t>(std::lower_bound(distinct.begin(), distinct.end(), r.offset) -
                                             distinct.begin());
        // Records sharing an offset add their subtable once, at the place of the first of them.
        if (!listed[k]) listed[k] = true, lookupOrder.push_back(bytes[k]);
    }
    std::array<uint16_t, 256> codes{};
    int first = -1, last = -1;
    for (uint32_t code = 0; code < 256; ++code) {
        for (std::string_view sub : lookupOrder)
            if ((codes[code] = SingleByteGlyph(SfntBytes(sub), 0, code)) != 0) break;
        if (codes[code] == 0) continue;
        if (first < 0) first = static_cast<int>(code);
        last = static_cast<int>(code);
    }
    // With no code mapped, for instance when the subtables are all of formats other than 0, 4 and
    // 6, there is nothing to build from.
    if (first < 0) return {};
    const int64_t newAt = dataStart + static_cast<int64_t>(body.size());
    body += WindowsSubtable(codes, static_cast<uint32_t>(first), static_cast<uint32_t>(last));

    records.push_back({3, 0, -1});
    // Records must ascend by platform, then encoding; the stable sort keeps equal pairs in their
    // old order.
    std::stable_sort(records.begin(), records.end(), [](const Encoding& a, const Encoding& b) {
        return std::pair(a.platform, a.encoding) < std::pair(b.platform, b.encoding);
    });
    std::string table;
    SfntAppendU16(table, 0);
    SfntAppendU16(table, CheckedCast<uint16_t>(numSub + 1u));
    for (const Encoding& r : records) {
        int64_t offset = newAt;
        const auto it =
            std::lower_bound(moved.begin(), moved.end(), std::pair<int64_t, int64_t>(r.offset, 0));
        // The -1 of the added record matches no old offset, so it keeps newAt.
        if (r.offset >= 0 && it != moved.end() && it->first == r.offset) offset = it->second;
        SfntAppendU16(table, r.platform);
        SfntAppendU16(table, r.encoding);
        SfntAppendU32(table, CheckedCast<uint32_t>(offset));
    }
    return table + body;
}

}  // namespace

bool TTFHasWinUnicodeCmap(std::string_view program) {
    const SfntBytes in(program);
    const uint16_t count = in.U16(4);
    if (in.Size() < 12 || !in.Holds(12, 16ull * count)) return false;
    SfntTable cmap;
    bool found = false;
    for (uint32_t i = 0; i < count && !found; ++i) {
        const uint64_t rec = 12 + 16ull * i;
        if (in.U32(rec) == SfntTag("cmap")) cmap = {in.U32(rec + 8), in.U32(rec + 12)}, found = true;
    }
    if (!found || !in.Holds(cmap.offset, 4)) return false;
    const uint16_t numSub = in.U16(cmap.offset + 2);
    if (!in.Holds(cmap.offset + 4, 8ull * numSub)) return false;
    for (uint32_t i = 0; i < numSub; ++i) {
        const uint64_t rec = cmap.offset + 4 + 8ull * i;
        // Only (3,1) and (3,10) count; the (3,0) record that RepairedCmap adds does not.
        if (in.U16(rec) == 3 && (in.U16(rec + 2) == 1 || in.U16(rec + 2) == 10)) return true;
    }
    return false;
}

// A table set whose counts or offsets do not fit their fields is left as it is.
std::string EnsureTTFCmap(std::string_view program) try {
    const std::string unchanged(program);
    const SfntBytes in(program);
    const uint16_t count = in.U16(4);
    if (in.Size() < 12 || count == 0 || !in.Holds(12, 16ull * count)) return unchanged;
    if (!LastTablePresent(in, SfntTag("maxp"))) return unchanged;
    const SfntTable maxp = LastTable(in, SfntTag("maxp"));
    // Six bytes reach through the glyph count at offset 4.
    if (!in.Holds(maxp.offset, 6)) return unchanged;

    const bool hasCmap = LastTablePresent(in, SfntTag("cmap"));
    std::string cmap;
    // An existing cmap that cannot be rebuilt is left alone, not replaced by the compact one.
    if (hasCmap) {
        cmap = RepairedCmap(in, LastTable(in, SfntTag("cmap")));
    } else if (in.U16(maxp.offset + 4) != 0) {
        cmap = CompactSubsetCmap(in.U16(maxp.offset + 4));
    }
    if (cmap.empty()) return unchanged;

    std::vector<std::pair<uint32_t, std::string>> tables;
    if (!CopySfntTables(program, tables)) return unchanged;
    if (std::none_of(tables.begin(), tables.end(), [](const auto& t) { return t.first == SfntTag("head"); }))
        return unchanged;
    if (hasCmap) {
        // Searched from the back to match LastTable, which read the last cmap record; this relies
        // on CopySfntTables keeping directory order.
        for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
            if (it->first != SfntTag("cmap")) continue;
            it->second = std::move(cmap);
            break;
        }
    } else {
        tables.emplace_back(SfntTag("cmap"), std::move(cmap));
    }
    return AssembleSfnt(in.U32(0), std::move(tables));
} catch (const std::range_error&) {
    return std::string(program);
}

}  // namespace zorva
