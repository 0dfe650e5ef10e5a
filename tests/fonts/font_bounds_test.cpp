// Hostile font programs whose counts, ranges and directory records promise
// far more than their bytes hold. Readers of TrueType programs keep what
// they allocate within a fixed 8 MiB plus four times the program, readers
// of Type 1 programs and metrics within 8 MiB plus eight times the text:
// checked on what each keeps as its result, and on the process's peak
// resident memory where no sanitiser allocator hides it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "fonts/afm.h"
#include "fonts/glyf_outline.h"
#include "fonts/sfnt_repair.h"
#include "fonts/tt_font.h"
#include "fonts/tt_subset.h"
#include "fonts/type1_charstring.h"
#include "fonts/type1_program.h"
#include "support/peak_memory.h"
#include "support/sfnt_builder.h"

// Sanitiser allocators keep freed memory in quarantine: peaks mean nothing there.
#if defined(__SANITIZE_ADDRESS__)
#define ZORVA_PEAK_CHECKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVA_PEAK_CHECKS 0
#endif
#endif
#ifndef ZORVA_PEAK_CHECKS
#define ZORVA_PEAK_CHECKS 1
#endif

namespace {

using testsupport::Put16;
using testsupport::Put32;

constexpr long long kMiB = 1024 * 1024;

// A program whose directory is written as given: (tag, offset, length),
// with the tables' bytes placed right after it by the caller.
std::string Directory(const std::vector<std::tuple<std::string, uint32_t, uint32_t>>& records) {
    std::string out("\0\1\0\0", 4);
    Put16(out, static_cast<uint32_t>(records.size()));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    for (const auto& [tag, offset, length] : records) {
        out += tag;
        Put32(out, 0);
        Put32(out, offset);
        Put32(out, length);
    }
    return out;
}

// A format-12 cmap (3,10) whose groups each map 65,534 code points above
// U+FFFF, all of them the same range: a few hundred bytes naming a
// million supplementary characters of a 65,535-glyph program.
std::string SupplementaryFlood() {
    const uint32_t count = 64;
    std::string cmap;
    for (uint32_t v : {0u, 1u, 3u, 10u}) Put16(cmap, v);
    Put32(cmap, 12);
    Put16(cmap, 12);
    Put16(cmap, 0);
    Put32(cmap, 16 + 12 * count);
    Put32(cmap, 0);
    Put32(cmap, count);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t plane = 0x10000 * (1 + k % 16);
        Put32(cmap, plane);
        Put32(cmap, plane + 0xFFFD);
        Put32(cmap, 1);
    }
    testsupport::SfntBuilder b;
    b.tables = {{"head", testsupport::HeadTable(1000)},
                {"hhea", testsupport::HheaTable(800, -200, 1)},
                {"maxp", testsupport::MaxpTable(65535)},
                {"hmtx", testsupport::HmtxTable({500})},
                {"cmap", cmap}};
    return b.Build();
}

// A cmap of 4,000 Macintosh records at neighbouring offsets, each
// subtable's length unstated, so a copy of each runs to the table's end.
std::string OverlappingCmapRecords() {
    const uint32_t records = 4000, dataStart = 4 + 8 * records, tail = 40000;
    std::string cmap;
    Put16(cmap, 0);
    Put16(cmap, records);
    for (uint32_t k = 0; k < records; ++k) {
        Put16(cmap, 1);
        Put16(cmap, 0);
        Put32(cmap, dataStart + 2 * k);
    }
    // Format 6 mapping code 0x41 to glyph 1, then zeros.
    for (uint32_t v : {6u, 0u, 0u, 0x41u, 1u, 1u}) Put16(cmap, v);
    cmap.resize(dataStart + tail, '\0');
    testsupport::SfntBuilder b;
    b.tables = {{"head", testsupport::HeadTable(1000)}, {"maxp", testsupport::MaxpTable(2)}, {"cmap", cmap}};
    return b.Build();
}

// 2,000 directory records of one tag, every one the whole program, beside
// the tables a reader needs (placed after the directory).
std::string RepeatedWholeProgram(const std::string& repeatedTag, const std::vector<std::string>& needed,
                                 const std::vector<std::string>& neededBytes) {
    const uint32_t repeats = 2000;
    const uint32_t dirSize = 12 + 16 * (repeats + static_cast<uint32_t>(needed.size()));
    std::string data;
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> recs;
    for (size_t i = 0; i < needed.size(); ++i) {
        recs.emplace_back(needed[i], dirSize + static_cast<uint32_t>(data.size()),
                          static_cast<uint32_t>(neededBytes[i].size()));
        data += neededBytes[i];
        data.append((4 - data.size() % 4) % 4, '\0');
    }
    const uint32_t total = dirSize + static_cast<uint32_t>(data.size());
    for (uint32_t k = 0; k < repeats; ++k) recs.emplace_back(repeatedTag, 0, total);
    return Directory(recs) + data;
}

// 65,535 glyphs of which every even one spans the whole 24,000-byte glyf
// table: a loca walk that copies each kept glyph copies the table again.
std::string SharedGlyphBytes() {
    const uint32_t glyfLength = 24000;
    std::string loca;
    for (uint32_t g = 0; g <= 65535; ++g) Put32(loca, g % 2 ? glyfLength : 0);
    testsupport::SfntBuilder b;
    b.tables = {{"head", testsupport::HeadTable(1000)},
                {"hhea", testsupport::HheaTable(800, -200, 1)},
                {"maxp", testsupport::MaxpTable(65535)},
                {"hmtx", testsupport::HmtxTable({500})},
                {"loca", loca},
                {"glyf", std::string(glyfLength, '\0')},
                {"name", testsupport::NameTable({{1, "Test Sans"}, {6, "TestSans"}})}};
    return b.Build();
}

std::vector<uint16_t> EvenGlyphs() {
    std::vector<uint16_t> glyphs;
    for (uint16_t g = 0; g < 8000; g += 2) glyphs.push_back(g);
    return glyphs;
}

// Glyph 0 places glyph 1 fifty times; glyph 1 is one contour of 65,535
// off-curve points in 526 bytes (repeated flags, coordinates unchanged).
std::string PointFlood() {
    std::string simple;
    for (uint32_t v : {1u, 0u, 0u, 0u, 0u, 65534u, 0u}) Put16(simple, v);
    for (int k = 0; k < 256; ++k) simple += std::string("\x38\xFF", 2);
    std::string composite;
    for (uint32_t v : {0xFFFFu, 0u, 0u, 0u, 0u}) Put16(composite, v);
    for (int k = 0; k < 50; ++k) {
        Put16(composite, k + 1 < 50 ? 0x0022 : 0x0002);  // more components; offsets
        Put16(composite, 1);
        Put16(composite, 0);
    }
    const auto [glyf, loca] = testsupport::GlyfLoca({composite, simple});
    testsupport::SfntBuilder b;
    b.tables = {{"head", testsupport::HeadTable(1000)},
                {"maxp", testsupport::MaxpTable(2)},
                {"loca", loca},
                {"glyf", glyf}};
    return b.Build();
}

struct Hostile {
    const char* what;
    std::string program;
    // Runs the reader; the bytes its results hold.
    std::function<size_t(const std::string&)> run;
};

size_t Loaded(const std::string& program) {
    zorva::ZorvaTTFont font;
    (void)zorva::LoadTTFontFromMemory(program, font);
    return font.program.size() +
           2 * (font.charToGlyph.size() + font.advances.size() + font.vAdvances.size()) +
           sizeof(font.supplementaryGlyphs[0]) * font.supplementaryGlyphs.size() +
           sizeof(zorva::ZorvaKernPair) * font.kernPairs.size();
}

size_t BothSubsets(const std::string& program) {
    std::vector<uint16_t> map;
    return zorva::SubsetTrueTypeFont(program, EvenGlyphs()).size() +
           zorva::SubsetTrueTypeFontCompact(program, EvenGlyphs(), map).size() + 2 * map.size();
}

size_t Outline(const std::string& program) {
    zorva::GlyfOutlineResult out;
    (void)zorva::GlyfOutline(program, 0, out);
    size_t points = 0;
    for (const auto& contour : out.contours) points += contour.size();
    return points * sizeof(zorva::GlyfPointF);
}

void ExpectWithin(const std::vector<Hostile>& cases, long long perByte) {
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        const long long limit = 8 * kMiB + perByte * static_cast<long long>(c.program.size());
        const long long base = testsupport::StatusBytes("VmRSS");
        const bool measured = ZORVA_PEAK_CHECKS && base >= 0 && testsupport::ResetPeak();
        const size_t kept = c.run(c.program);
        if (measured) {
            EXPECT_LE(testsupport::StatusBytes("VmHWM") - base, limit);
        }
        EXPECT_LE(static_cast<long long>(kept), limit) << "program of " << c.program.size() << " bytes";
    }
}

TEST(FontBoundsTest, HostileProgramsStayWithinEightMiBAndFourTimesTheirSize) {
    const std::string name = testsupport::NameTable({{1, "Test Sans"}, {6, "TestSans"}});
    const std::string head = testsupport::HeadTable(1000);
    const std::string emptyLoca(8, '\0');
    const std::vector<Hostile> cases = {
        {"format-12 groups naming a million supplementary characters", SupplementaryFlood(), Loaded},
        {"cmap records whose subtables all run to the table's end", OverlappingCmapRecords(),
         [](const std::string& p) { return zorva::EnsureTTFCmap(p).size(); }},
        {"directory listing the whole program 2,000 times, then renamed",
         RepeatedWholeProgram("zzzz", {"head", "name"}, {head, name}),
         [](const std::string& p) { return zorva::RetagTTFFamily(p, "ABCDEF").size(); }},
        {"directory listing the whole program 2,000 times as cmap, then subset",
         RepeatedWholeProgram("cmap", {"head", "maxp", "loca", "glyf"},
                              {head, testsupport::MaxpTable(1), emptyLoca, std::string(4, '\0')}),
         BothSubsets},
        {"even glyphs sharing the whole glyf table, subset", SharedGlyphBytes(), BothSubsets},
        {"a composite placing a 65,535-point contour fifty times", PointFlood(), Outline},
    };
    ExpectWithin(cases, 4);
}

// Lists a reader builds hold their elements' headers, so the capacity counts.
template <class T>
size_t Held(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

TEST(FontBoundsTest, HostileType1AndMetricsTextStaysWithinEightMiBAndEightTimesItsSize) {
    std::string longLine = "Comment";
    while (longLine.size() < (4u << 20)) longLine += " a";
    std::string sparseSubrs = "/Subrs 1 array\ndup 3999000 0 RD  NP\n";
    sparseSubrs.resize(4u << 20, ' ');
    std::string emptyGlyphs = "/CharStrings 1 dict begin\n";
    while (emptyGlyphs.size() < (8u << 20)) emptyGlyphs += "/ 0 RD ";
    const std::string closePaths(200000, '\x09');
    const std::vector<Hostile> cases = {
        {"an AFM header line of two million tokens", longLine,
         [](const std::string& text) {
             zorva::AFMInfo info;
             zorva::ParseAFM(text, info);
             return info.namedWidths.size() * 64;
         }},
        {"a subroutine numbered near the text's size", sparseSubrs,
         [](const std::string& text) { return Held(zorva::ParseT1Subrs(text, -1)); }},
        {"a million glyphs of seven bytes each", emptyGlyphs,
         [](const std::string& text) {
             std::vector<std::string> names, charStrings;
             zorva::ParseT1CharStrings(text, -1, names, charStrings);
             return Held(names) + Held(charStrings);
         }},
        {"a charstring of 200,000 closepaths", closePaths,
         [](const std::string& text) { return Held(zorva::InterpretCharstring(text, {}).segs); }},
    };
    ExpectWithin(cases, 8);
}

}  // namespace
