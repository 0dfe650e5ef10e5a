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

// UTF-8 of 8-bit text read as Latin-1: each byte from 0x80 up becomes two.
std::string Utf8FromLatin1(std::string_view bytes);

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

// The character of a PDFDocEncoding byte; the bytes the encoding leaves
// undefined keep their own value.
char16_t PdfDocUnit(unsigned char b);

// The characters of a PDF text string: after FE FF big-endian units (a last
// odd byte dropped), after EF BB BF UTF-8 (strict), else PDFDocEncoding,
// whose undefined bytes keep their own value.
std::u16string U16FromPdfText(std::string_view bytes);

// True for a PDF text string that starts with the FE FF or EF BB BF mark.
bool IsMarkedPdfText(std::string_view bytes);

// A PDF text string of the text: one byte per unit where PDFDocEncoding
// and Unicode agree on every unit (tab, line feed, return, 0x20..0x7E,
// 0xA1..0xFF but 0xAD) and those bytes do not begin as a mark, else FE FF
// and UTF-16BE with lone surrogates as U+FFFD, so that every reader decodes
// the same characters.
std::string PdfTextFromUnicode(std::u16string_view text);

// A PDF text string read back as 8-bit text: marked (UTF-16BE or UTF-8)
// text in Windows-1252, '?' for what it cannot hold; unmarked bytes as
// they are, so 8-bit text stored as given comes back unchanged.
std::string WinAnsiFromPdfText(std::string_view bytes);

// Bytes the system uses for names (file paths): UTF-8, where each byte of
// an ill-formed part is read as Windows-1252 on its own, so no byte is lost.
std::u16string U16FromSystemBytes(std::string_view bytes);

}  // namespace zorva
