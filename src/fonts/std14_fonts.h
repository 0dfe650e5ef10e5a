#pragma once

// The 14 standard PDF fonts: their names, width classes and widths, and the
// mapping of common family names to them. Nothing here touches a file.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

// Width class of a standard font: 0 not standard, 1 Courier (all styles),
// 2 Helvetica and Helvetica-Oblique, 3 their bold forms, 4 Times-Roman,
// 5 Times-Bold, 6 Times-Italic, 7 Times-BoldItalic, 8 Symbol, 9 ZapfDingbats.
using Std14Font = int32_t;

// True when name is one of the 14 base font names, compared exactly.
bool IsStandardPdfFont(std::string_view name);
// The file name of the usual system font that stands in for a standard-14
// font (ASCII case ignored, "Helvetica-Bold" -> "arialbd.ttf"); null for
// ZapfDingbats and every other name.
const char* Std14SubstituteFile(std::string_view baseFont);
// The width class of a base font name, decided by case-blind substrings.
Std14Font Std14FontOf(std::string_view name);
// Width of an 8-bit code in 1/1000 em.
int32_t Std14CharWidth(Std14Font font, uint8_t code);
// Sum of the widths of the bytes.
uint32_t Std14TextWidth1000(Std14Font font, std::string_view text);
// Sum over UTF-16 units; units outside 1..127 and 160..255 count the class's
// default width.
uint32_t Std14TextWidth1000W(Std14Font font, std::u16string_view text);
// A standard base font name for a family and style bits (bit 0 bold, bit 1
// italic); other names come back with a style suffix.
std::string ResolvePdfBaseFont(std::string_view family, int32_t style);

}  // namespace zorva
