/*
 * Takes an sfnt font program apart into tagged tables and writes a table set back as a program.
 * CopySfntTables fills the kind of vector AssembleSfnt takes, with the adjustment field of head
 * already zero. AssembleSfnt relies on that zero: it sums the finished bytes first and patches the
 * field last.
 */
#include "fonts/sfnt_assemble.h"

#include <algorithm>
#include <vector>

#include "fonts/sfnt_bytes.h"
#include "foundation/checked_int.h"

namespace zorva {

// Overwrites bytes that must already exist, so s has to reach at + 2; bits of v above the low 16
// are dropped.
void SfntPutU16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>((v >> 8) & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

void SfntPutU32(std::string& s, size_t at, uint32_t v) {
    SfntPutU16(s, at, v >> 16);
    SfntPutU16(s, at + 2, v & 0xFFFF);
}

void SfntAppendU16(std::string& s, uint32_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

void SfntAppendU32(std::string& s, uint32_t v) {
    SfntAppendU16(s, v >> 16);
    SfntAppendU16(s, v & 0xFFFF);
}

// The sum wraps modulo 2^32. The five bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 =
// 0x06020304.
uint32_t SfntCheckSum(std::string_view data) {
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? static_cast<uint8_t>(data[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

std::string AssembleSfnt(uint32_t version, std::vector<std::pair<uint32_t, std::string>> tables) {
    std::stable_sort(tables.begin(), tables.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const uint32_t n = CheckedCast<uint16_t>(tables.size());
    // p ends as the largest power of two not above n: 10 tables give p = 8, log2p = 3, searchRange
    // 128 and rangeShift 32. 16 * p must fit 16 bits as well, which limits a program to 4,095
    // tables.
    uint32_t p = 1, log2p = 0;
    while (p * 2 <= n) p *= 2, ++log2p;
    // The directory's search fields hold 16 times the table count.
    const uint16_t searchRange = CheckedCast<uint16_t>(16 * p),
                   rangeShift = CheckedCast<uint16_t>(16 * n - 16 * p);
    size_t total = 12 + 16ull * n;
    for (const auto& t : tables) total += (t.second.size() + 3) & ~size_t{3};
    std::string out;
    out.reserve(total);
    SfntAppendU32(out, version);
    SfntAppendU16(out, n);
    SfntAppendU16(out, searchRange);
    SfntAppendU16(out, log2p);
    SfntAppendU16(out, rangeShift);
    // Offsets are written before the bodies, so the rounding here must match the padding in the
    // loop below. With 10 tables the first body starts at 172.
    size_t offset = 12 + 16ull * n, headAt = 0;
    for (const auto& [tag, data] : tables) {
        SfntAppendU32(out, tag);
        SfntAppendU32(out, SfntCheckSum(data));
        SfntAppendU32(out, CheckedCast<uint32_t>(offset));
        SfntAppendU32(out, CheckedCast<uint32_t>(data.size()));
        if (tag == SfntTag("head")) headAt = offset;
        offset += (data.size() + 3) & ~size_t{3};
    }
    for (const auto& t : tables) {
        out += t.second;
        out.append((4 - t.second.size() % 4) % 4, '\0');
    }
    // A real offset is never 0, so 0 means no head. The field is one aligned word, so storing the
    // difference there brings the whole sum to the constant.
    if (headAt != 0 && out.size() >= headAt + 12)
        SfntPutU32(out, headAt + 8, 0xB1B0AFBAu - SfntCheckSum(out));
    return out;
}

std::string CompactSubsetCmap(uint32_t glyphCount) {
    // U+F000 + g reaches glyph g up to the last code of the plane; the
    // glyphs beyond take codes from U+0000 on, which no glyph uses here.
    constexpr uint32_t kHigh = 0xFFFF - 0xF000;  // codes F000..FFFE
    struct Segment {
        uint32_t start, end, delta;
    };
    std::vector<Segment> segments;
    // With 5,000 glyphs, codes 0..904 plus the delta 4,095 reach glyphs 4,095..4,999.
    if (glyphCount > kHigh) segments.push_back({0, glyphCount - kHigh - 1, kHigh});
    // Deltas add modulo 65,536, so 0xF000 + 0x1000 is glyph 0. The lower clamp keeps the segment
    // from ending before it starts when glyphCount is 0.
    segments.push_back({0xF000, 0xF000 + std::clamp(glyphCount, 1u, kHigh) - 1, 0x1000});
    segments.push_back({0xFFFF, 0xFFFF, 1});
    const uint32_t count = static_cast<uint32_t>(segments.size());
    uint32_t power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    std::string c;
    // Codes from U+F000 are a symbol map: (3,0), not (3,1).
    for (uint32_t v : {0u, 1u, 3u, 0u}) SfntAppendU16(c, v);
    SfntAppendU32(c, 12);
    for (uint32_t v : {4u, 16 + 8 * count, 0u, 2 * count, 2 * power, log2, 2 * count - 2 * power})
        SfntAppendU16(c, v);
    for (const Segment& s : segments) SfntAppendU16(c, s.end);
    SfntAppendU16(c, 0);
    for (const Segment& s : segments) SfntAppendU16(c, s.start);
    for (const Segment& s : segments) SfntAppendU16(c, s.delta & 0xFFFF);
    // A zero range offset makes the glyph simply code plus delta, with no glyph array.
    for (uint32_t i = 0; i < count; ++i) SfntAppendU16(c, 0);
    return c;
}

}  // namespace zorva

namespace zorva {

bool CopySfntTables(std::string_view program, std::vector<std::pair<uint32_t, std::string>>& tables) {
    tables.clear();
    const SfntBytes in(program);
    const uint16_t count = in.U16(4);
    if (in.Size() < 12 || count == 0 || !in.Holds(12, 16ull * count)) return false;
    // Tables of an honest program do not overlap, so their copies fit in
    // the program's size; records that repeat its bytes are refused.
    uint64_t copied = 0;
    tables.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t rec = 12 + 16ull * i;
        const uint32_t tag = in.U32(rec), offset = in.U32(rec + 8), length = in.U32(rec + 12);
        if (!in.Holds(offset, length)) return false;
        // Summed in 64 bits, since 32-bit lengths from many records could wrap a narrower total.
        copied += length;
        if (copied > in.Size()) {
            tables.clear();
            return false;
        }
        std::string data(program.substr(offset, length));
        if (tag == SfntTag("head") && data.size() >= 12) SfntPutU32(data, 8, 0);
        tables.emplace_back(tag, std::move(data));
    }
    return true;
}

}  // namespace zorva
