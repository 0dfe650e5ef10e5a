#pragma once

// Unicode text back into the codes of a font of an imported page: the
// inverse of decoding shown bytes, for edits that put new text into an
// existing show string.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

class TRuzuvAduDoc;

// The codes that show text in the font named alias of the imported page at
// pageIndex (0-based), built from the font's ToUnicode map, else from the
// glyph names of its /Differences. Where several codes give the same text
// the lowest wins; a two-unit text (a surrogate pair or a ligature) is
// tried before its first unit. A simple font writes a unit it cannot map
// as that byte when it fits one; a Type0 font writes every code as two
// bytes and fails on any unit it cannot map.
// mapFound: the font exists and gave a non-empty map (kept on failure, so
// the caller can tell "no such font" from "the font cannot show this").
// isType0: the font's Subtype is Type0. False (out empty) on any failure
// and for an empty result.
bool EncodeViaImportedResourcesH(TRuzuvAduDoc& doc, int32_t pageIndex, const std::string& alias,
                                 std::u16string_view text, std::string& out, bool& mapFound,
                                 bool& isType0);

// The same for the font named alias in the own /Resources of the form
// stream in pool entry formPool (a form an imported page draws).
bool EncodeViaPoolFormH(TRuzuvAduDoc& doc, uint32_t formPool, const std::string& alias, std::u16string_view text,
                        std::string& out, bool& mapFound, bool& isType0);

}  // namespace zorva
