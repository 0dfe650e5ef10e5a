#pragma once

// Contextual forms and required ligatures of Arabic text through the font's
// own glyph substitution table, including the forms it gives only in context
// (many fonts write lam-alef that way). A font without a usable table is
// written unshaped; there is no fallback through presentation-form characters.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zorva {

struct ZorvaTTFont;

bool IsArabicScriptCP(uint16_t unit);

// Shapes one run in logical order. Returns the number of output glyphs, or 0
// when the run was not shaped. glyphs and sources are grown to at least the
// run length (never shrunk); sources[i] is the unit output glyph i begins
// with, and, when spans is given, spans[i] the number of units it stands for
// (more than one for a ligature).
int ArabicShapeRun(const ZorvaTTFont& font, const std::vector<uint16_t>& units, std::vector<uint16_t>& glyphs,
                   std::vector<uint16_t>& sources, std::vector<uint16_t>* spans = nullptr);

// Coverage index of glyph in the coverage table at the start of table, -1
// when not covered or unreadable.
int CovIdx(std::string_view table, uint16_t glyph);

}  // namespace zorva
