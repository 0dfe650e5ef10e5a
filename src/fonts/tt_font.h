#pragma once

// A TrueType or OpenType program parsed once for text output: metrics,
// character map, advances, kerning, names and the program bytes that the
// subsetter and the serializer cut and embed later.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/utf8_files.h"

namespace zorva {

struct ZorvaKernPair {
    uint16_t left = 0;
    uint16_t right = 0;
    int16_t value = 0;
};

struct ZorvaTTFont {
    bool loaded = false;
    uint16_t unitsPerEm = 0;
    int16_t ascender = 0;
    int16_t descender = 0;
    int16_t lineGap = 0;
    int16_t capHeight = 0;
    int16_t typoAscender = 0;
    int16_t typoDescender = 0;
    int16_t typoLineGap = 0;
    bool hasOS2 = false;
    uint16_t numGlyphs = 0;
    uint16_t numHMetrics = 0;
    uint16_t advanceWidthMax = 0;
    // The head table's glyph bounds, in font units; only when hasBBox.
    bool hasBBox = false;
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double italicAngle = 0;  // 0 without a readable post table
    bool isFixedPitch = false;
    int16_t underlinePosition = 0;
    int16_t underlineThickness = 0;
    uint16_t macStyle = 0;
    uint16_t fsSelection = 0;
    uint8_t panoseFamily = 0;
    uint8_t panoseSerif = 0;
    uint8_t panoseProportion = 0;
    bool hasPanose = false;
    std::vector<uint16_t> advances;
    std::vector<uint16_t> vAdvances;
    bool hasVMetrics = false;
    std::vector<uint16_t> charToGlyph;  // empty or 65,536 entries
    // Code points above U+FFFF with their glyphs, ascending by code point.
    std::vector<std::pair<uint32_t, uint16_t>> supplementaryGlyphs;
    std::string program;
    std::u16string familyName;
    std::u16string psName;
    std::u16string sourceName;
    bool symbolCmap = false;
    bool isCFF = false;
    uint32_t cffOffset = 0;
    uint32_t cffLength = 0;
    std::vector<ZorvaKernPair> kernPairs;
};

// Parses program into font (reset first); false when it is refused.
bool LoadCore(std::string_view program, std::string_view sourcePath, ZorvaTTFont& font);
bool LoadTTFont(const std::string& path, ZorvaTTFont& font);
// Font programs and metrics files are read whole into memory. The largest
// real font files (full CJK collections) stay well below this, so a bigger
// file is a mistake or an attack and is refused before it exhausts memory.
constexpr uint64_t kMaxFontFileBytes = uint64_t{256} << 20;
// Reads the regular file at path, at most kMaxFontFileBytes of it
// (foundation/utf8_files.h); out stays as it was on failure.
FileReadStatus ReadFontFile(const std::string& path, std::string& out);
bool LoadTTFontFromMemory(std::string_view program, ZorvaTTFont& font);
// Drops the program, the advances and the character map; names, scalar
// metrics and kerning stay.
void FreeTTFont(ZorvaTTFont& font);

uint16_t GetCharGlyphID(const ZorvaTTFont& font, uint16_t code);
// Any code point, U+10000 and above included.
uint16_t GetCodePointGlyphID(const ZorvaTTFont& font, uint32_t codePoint);
int GetGlyphAdvance(const ZorvaTTFont& font, uint16_t glyph);
int GetGlyphAdvanceV(const ZorvaTTFont& font, uint16_t glyph);
int GetKerningTTF(const ZorvaTTFont& font, uint16_t left, uint16_t right);
// True when the program is slanted by a usable post angle (not 0, finite,
// short of the vertical) or says it is italic in head.macStyle (bit 1) or
// OS/2 fsSelection (bit 0).
bool IsItalicProgram(const ZorvaTTFont& font);
// Widths in the units of size; no kerning, nothing rounded.
double CalcTextWidthTT(const ZorvaTTFont& font, std::string_view text, double size);
double CalcTextWidthTTW(const ZorvaTTFont& font, std::u16string_view text, double size);

// The next code point of text at i (a surrogate pair counts as one), and i
// moved past it; a lone surrogate stands for itself.
uint32_t NextCodePoint(std::u16string_view text, size_t& i);

}  // namespace zorva
