#pragma once

// UTF-8 and UTF-16 conversions that keep every unit as it comes: nothing is
// replaced, so text written back shows exactly the bytes that came in where
// they were not UTF-8. Plain character grids and PDF strings of form text
// use them; the strict forms are in unicode_text.h.

#include <string>
#include <string_view>

namespace zorva {

// UTF-16 of UTF-8 text, leniently: a byte that starts no complete sequence
// stays one unit of its own value (as Latin-1); continuation bytes are not
// checked and overlong forms pass; code points above U+FFFF become pairs.
std::u16string Utf8ToU16(std::string_view text);

// UTF-8 of UTF-16 units: a high surrogate directly followed by a low one
// gives the 4-byte form of their code point; every other unit, a lone
// surrogate included, the 1- to 3-byte form of its own value.
std::string Utf8FromU16Units(std::u16string_view units);

}  // namespace zorva
