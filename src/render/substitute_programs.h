#pragma once

// Programs for fonts that bring none of their own: for the family or its
// class (serif, sans, monospaced) the host's program of the standard design
// or else a built-in substitute program, a host program for the symbol
// sets, and a host program with CJK glyphs for CID-keyed fonts. Each
// program is read once per process and then shared by every thread.

#include <cstdint>
#include <string_view>

#include "render/glyph_rasterizer.h"

namespace zorva {

struct SubstituteProgram {
    FontProgram program;  // empty: the host has none and the glyphs are left out
    // A symbol set: each byte goes to the font's character map as it is,
    // not through code page 1252.
    bool rawCodes = false;
};

// The program drawing a family in a style (bit 0 bold, bit 1 italic). The
// standard Latin families (sans, serif and monospaced, and the families
// that fall back to them) are drawn with the host's program of the same
// design when it has one and hostStandard is set, else with the built-in
// program.
SubstituteProgram SubstituteProgramFor(std::string_view family, int32_t style, bool hostStandard = true);

// The host font name preferred to a built-in program (a resource name of
// the built-in map), or empty when the built-in program is always used.
std::string_view HostStandardFamily(std::string_view resourceName);

// The built-in family standing for the class of a family without a
// built-in program: "Times New Roman", "Arial" or "Courier New".
std::string_view SubstituteClassFamily(std::string_view family);

// A host program with CJK glyphs: serif for families that look serif,
// sans otherwise. Empty when the host has none.
FontProgram HostCJKProgram(std::string_view family);

}  // namespace zorva
