#pragma once

// Host families for fonts that bring no usable program of their own (or a
// TrueType program without a family name): the rasterizer draws them with a
// host program of the family and style chosen here.

#include <string>
#include <string_view>

namespace zorva {

// The family a font name asks for, by fixed substring rules on its lower-case
// copy; bold and italic are set from the name either way. Without a matching
// rule the family is the name unchanged and the result is false.
bool MapStdFontH(const std::string& name, std::string& family, bool& bold, bool& italic);

// True when part occurs in text, byte for byte; an empty part always does.
bool Has(const std::string& text, const char* part);

// The family name (name ID 1) of an sfnt program: a Windows record wins over
// Macintosh ones wherever it stands; empty when there is none.
std::string TTNameTableFamilyH(std::string_view program);

// Each UTF-16 unit as its low byte: names of Latin-1 characters only.
std::string U16Narrow(const std::u16string& s);

}  // namespace zorva
