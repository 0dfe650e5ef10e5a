#pragma once

// Conversions between byte strings (UTF-8, Latin-1, WinAnsi) and UTF-16.
// Every decoder replaces what it cannot read by U+FFFD and never emits
// surrogates that do not form a pair; every encoder writes valid UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

// UTF-16 units for the bytes 0x80..0x9F in Windows-1252; the five bytes it
// leaves unassigned keep their own value.
extern const char16_t kCp1252HighTable[32];

// One unit per byte, the byte's value (Latin-1 widening).
std::u16string u16_from_bytes(std::string_view bytes);

// Lenient UTF-8 decoding: a malformed, overlong, surrogate or out-of-range
// sequence gives one U+FFFD; a stray byte gives one U+FFFD and decoding
// resumes at the next byte.
std::u16string u16_from_utf8(std::string_view utf8);

// UTF-8 of UTF-16 text; pairs combine, a lone surrogate becomes U+FFFD.
std::string utf8_from_u16(std::u16string_view text);

// The text with every surrogate that is not half of a pair replaced by
// U+FFFD, so that it can be written as UTF-16 a reader accepts.
std::u16string ValidUtf16(std::u16string_view text);

// Windows-1252 decoding except that its unassigned bytes keep their value.
std::u16string WinAnsiDecode(std::string_view bytes);

// The inverse of WinAnsiDecode: a unit Windows-1252 cannot hold becomes '?'.
std::string WinAnsiEncode(std::u16string_view text);

// Valid UTF-8: the strict decoder's code points re-encoded, U+FFFD for every
// maximal ill-formed part.
std::string RptUtf8Sanitize(std::string_view bytes);

// UTF-16 by the strict decoder (surrogate pairs above U+FFFF).
std::u16string RptUtf8ToUtf16(std::string_view bytes);

}  // namespace zorva
