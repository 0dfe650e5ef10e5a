/*
 * Builds font files in memory, with big-endian numbers throughout. The table functions each return
 * the raw bytes of one table, MinimalFont gathers a matching set into an SfntBuilder, and Build
 * joins them behind a directory. The tables map stays open in between, so a test can replace,
 * damage or erase an entry before building. Nothing checks that the tables agree with each other.
 */
#pragma once

// Small TrueType programs assembled table by table, for cases no font on
// the host shows: chosen character maps, broken composites, damaged tables.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
// High half first; Put16 masks each byte, so 0x00010203 becomes 00 01 02 03.
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v >> 16);
    Put16(s, v & 0xFFFF);
}

// The tables of a program; Build() writes them in tag order.
struct SfntBuilder {
    std::map<std::string, std::string> tables;

    // Checksums and the three binary-search fields stay zero. Tags must be four characters long,
    // or the directory records lose their 16-byte size.
    std::string Build(const std::string& version = std::string("\0\1\0\0", 4)) const {
        std::string out = version;
        Put16(out, static_cast<uint32_t>(tables.size()));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        // Table data starts after the 12-byte header and one 16-byte record per table: with two
        // tables, at 44. If the first holds 5 bytes, it is padded to 8 and the second starts at
        // 52.
        uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
        std::string data;
        for (const auto& [tag, bytes] : tables) {
            out += tag;
            Put32(out, 0);
            Put32(out, offset + static_cast<uint32_t>(data.size()));
            // The length leaves out the padding added below.
            Put32(out, static_cast<uint32_t>(bytes.size()));
            data += bytes;
            // The outer remainder keeps aligned data unpadded: size 5 adds 3 bytes, size 8 adds 0
            // rather than 4.
            data.append((4 - data.size() % 4) % 4, '\0');
        }
        return out + data;
    }
};

// head with unitsPerEm and long loca offsets.
inline std::string HeadTable(uint16_t unitsPerEm) {
    std::string t(54, '\0');
    t[18] = static_cast<char>(unitsPerEm >> 8);
    t[19] = static_cast<char>(unitsPerEm & 0xFF);
    // Low byte of indexToLocFormat; 1 means 32-bit offsets, which GlyfLoca writes.
    t[51] = 1;
    return t;
}

// longMetrics must equal the number of entries given to HmtxTable. Negative values are stored in
// two's complement: -200 becomes FF 38.
inline std::string HheaTable(int16_t ascender, int16_t descender, uint16_t longMetrics) {
    std::string t(36, '\0');
    t[4] = static_cast<char>(static_cast<uint16_t>(ascender) >> 8);
    t[5] = static_cast<char>(ascender & 0xFF);
    t[6] = static_cast<char>(static_cast<uint16_t>(descender) >> 8);
    t[7] = static_cast<char>(descender & 0xFF);
    t[34] = static_cast<char>(longMetrics >> 8);
    t[35] = static_cast<char>(longMetrics & 0xFF);
    return t;
}

inline std::string MaxpTable(uint16_t glyphs) {
    std::string t;
    // Version 0.5, the short form that ends after the glyph count.
    Put32(t, 0x00005000);
    Put16(t, glyphs);
    return t;
}

inline std::string HmtxTable(const std::vector<uint16_t>& advances) {
    std::string t;
    for (uint16_t a : advances) {
        Put16(t, a);
        Put16(t, 0);
    }
    return t;
}

// A cmap with one format-12 subtable under (platform, encoding).
inline std::string Format12Cmap(uint16_t platform, uint16_t encoding,
                                const std::vector<std::pair<uint32_t, uint32_t>>& codeToGlyph) {
    // Each pair becomes a group of its own whose first and last code are equal. The format wants
    // groups in ascending code order, and pairs are written as given, so the caller sorts them.
    std::string sub;
    Put16(sub, 12);
    Put16(sub, 0);
    Put32(sub, 16 + 12 * static_cast<uint32_t>(codeToGlyph.size()));
    Put32(sub, 0);
    Put32(sub, static_cast<uint32_t>(codeToGlyph.size()));
    for (const auto& [code, glyph] : codeToGlyph) {
        Put32(sub, code);
        Put32(sub, code);
        Put32(sub, glyph);
    }
    std::string t;
    Put16(t, 0);
    Put16(t, 1);
    Put16(t, platform);
    Put16(t, encoding);
    // The subtable follows the 4-byte header and a single 8-byte encoding record.
    Put32(t, 12);
    return t + sub;
}

// glyf and long loca from the glyphs' bytes.
inline std::pair<std::string, std::string> GlyfLoca(const std::vector<std::string>& glyphs) {
    std::string glyf, loca;
    for (const std::string& g : glyphs) {
        Put32(loca, static_cast<uint32_t>(glyf.size()));
        glyf += g;
    }
    // One offset more than there are glyphs, so the last glyph's length can be computed; an empty
    // glyph has two equal offsets.
    Put32(loca, static_cast<uint32_t>(glyf.size()));
    return {glyf, loca};
}

// A name table with one Windows English record per (id, ASCII text).
inline std::string NameTable(const std::vector<std::pair<uint16_t, std::string>>& names) {
    std::string records, storage;
    for (const auto& [id, text] : names) {
        Put16(records, 3);
        Put16(records, 1);
        Put16(records, 0x0409);
        Put16(records, id);
        Put16(records, static_cast<uint32_t>(text.size() * 2));
        Put16(records, static_cast<uint32_t>(storage.size()));
        // Each character becomes one UTF-16 unit, hence the doubled length above.
        for (char c : text) Put16(storage, static_cast<uint8_t>(c));
    }
    std::string t;
    Put16(t, 0);
    Put16(t, static_cast<uint32_t>(names.size()));
    // Start of the text storage: 6 header bytes and 12 per record, so 30 for two names.
    Put16(t, 6 + 12 * static_cast<uint32_t>(names.size()));
    return t + records + storage;
}

// A valid program of n simple empty glyphs with the given cmap.
inline SfntBuilder MinimalFont(uint16_t glyphs, const std::string& cmap) {
    SfntBuilder b;
    std::vector<uint16_t> advances;
    std::vector<std::string> outlines;
    for (uint16_t g = 0; g < glyphs; ++g) {
        // Widths differ per glyph (500, 510, 520 and so on), so a mixed-up glyph index shows in
        // the advance.
        advances.push_back(static_cast<uint16_t>(500 + 10 * g));
        outlines.emplace_back();
    }
    const auto [glyf, loca] = GlyfLoca(outlines);
    b.tables = {{"head", HeadTable(1000)},
                {"hhea", HheaTable(800, -200, glyphs)},
                {"maxp", MaxpTable(glyphs)},
                {"hmtx", HmtxTable(advances)},
                {"cmap", cmap},
                {"glyf", glyf},
                {"loca", loca},
                {"name", NameTable({{1, "Test Sans"}, {6, "TestSans"}})}};
    return b;
}

}  // namespace testsupport
