#pragma once

// Unicode values of the glyph names that simple fonts give their codes
// (Differences arrays, Type 1 encodings): the one reader of such names for
// the font engine, rendering and text.

#include <cstdint>
#include <span>
#include <string_view>

namespace zorva {

struct GlyphNamePair {
    std::string_view name;
    uint16_t unicode;
};

// The names read through the list rather than directly: the WinAnsiEncoding
// names other than the letters and the three superior digits, then fi, fl,
// minus, nbspace, sfthyphen and quotedblbase2. 167 pairs.
std::span<const GlyphNamePair> GlyphNameTable();

// Value of `count` hexadecimal digits of s from the 1-based position `first`;
// -1 when one is not a digit or s ends first (or the value would not fit),
// 0 when count is 0 or less.
int32_t HexVal(std::string_view s, int32_t first, int32_t count);

// Unicode code point of a glyph name; 0 when the name is not recognised.
// A suffix from the first '.' on is ignored (eacute.sc); uniXXXX, uXXXX to
// uXXXXXX (at most U+10FFFF) and single letters are read directly.
uint32_t GlyphNameToUnicode(std::string_view name);

// The character a glyph name stands for in extracted text: the rules of
// GlyphNameToUnicode, then the whole standard glyph list (bullet, arrowright,
// twosuperior, ...). Drawing keeps to GlyphNameToUnicode, so that which
// glyph a font draws does not change with this wider reading.
uint32_t GlyphNameToText(std::string_view name);

}  // namespace zorva
