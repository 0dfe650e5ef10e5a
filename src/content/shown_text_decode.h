#pragma once

// Shown strings to Unicode through the fonts of the page that shows them:
// the one decoder that every reader of page text shares. A resource name
// is looked up first in the document's own font table, then among the
// fonts of its imported pages.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/pdf_object.h"

namespace zorva {

class PdfImpRes;
class TRuzuvAduDoc;

// Glyph name per one-byte code; empty where the font gives none.
using GlyphNameTable256 = std::array<std::string, 256>;

// The text of bytes shown in the font named alias. Never fails: unknown
// fonts decode as Windows-1252 without U+0000, an imported Type0 font that
// maps nothing gives one U+FFFD per two bytes.
// A page index (0-based) lets that page's own font of the name decode first.
std::u16string DecodeGIDString(TRuzuvAduDoc& doc, const std::string& alias, const std::string& bytes,
                               int32_t page = -1);

// Through the fonts of the imported pages: those of the page at index page
// (0-based; -1 for none) first, then the others in page order; the first
// font of that alias decoding the bytes to something wins. Empty when none
// does; isType0 tells whether a Type0 font of that alias was met.
std::u16string DecodeViaImportedResourcesH(TRuzuvAduDoc& doc, const std::string& alias,
                                           const std::string& bytes, bool& isType0, int32_t page = -1);

// One-byte codes through glyph names (the whole glyph list), Windows-1252
// where a code has none; names that give no code point (unknown, or beyond
// U+10FFFF) and control codes add nothing.
std::u16string DecodeSimpleWithDiffsLocal(const GlyphNameTable256& names, const std::string& bytes);

// The glyph names of a /Differences array of an imported font: a number
// sets the running code, a name takes it and moves it on.
GlyphNameTable256 DifferencesTable(const PdfImpRes& ctx, const IPtr<IPdfArray>& diffs);

// The encoding an embedded Type 1 program (/FontFile of the descriptor)
// declares in its clear-text part, into names (codes it leaves unnamed stay
// as they were); false when it names no code.
bool ProgramEncodingNames(const PdfImpRes& ctx, const IPtr<IPdfDict>& descriptor, GlyphNameTable256& names);

// Index of the first entry of the document's font table with that alias,
// -1 when none.
int32_t FindFontIdxByAlias(TRuzuvAduDoc& doc, const std::string& alias);

// Appends a code point as one unit or a surrogate pair; 0 and values
// beyond U+10FFFF, which no UTF-16 text can hold, add nothing.
void AppendCodePoint(std::u16string& out, uint32_t cp);

// As AppendCodePoint for the character a glyph stands for, where the code
// itself or a name gave it: C0 control characters are never a glyph's text
// (a symbol font's bullet at code 15 is no U+000F) and add nothing.
void AppendGlyphChar(std::u16string& out, uint32_t cp);

// One byte through Windows-1252 as a glyph's character (AppendGlyphChar).
void AppendWinAnsiGlyph(std::u16string& out, uint8_t byte);

}  // namespace zorva
