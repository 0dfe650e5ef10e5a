#pragma once

// ToUnicode CMaps of PDF fonts: character codes of 1 to 4 bytes to UTF-16
// text. Only bfchar and bfrange blocks are read; the caller fetches and
// decodes the stream and chooses the code width when it decodes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zorva {

// Code (the source bytes big-endian, modulo 2^32) to its text: one unit, a
// surrogate pair, several characters (a ligature) or nothing.
using ToUnicodeMap = std::map<uint32_t, std::u16string>;

// The map of CMap text; text without usable blocks gives an empty map.
// Later entries replace earlier ones of the same code, and every bfrange
// entry replaces a bfchar entry of its code.
ToUnicodeMap ParseToUnicodeMapH(std::string_view text);

// One <hex> string at pos after bytes up to 0x20: its bytes (a lone last
// nibble dropped, other bytes skipped); pos ends past '>' or at the end.
// False, pos at the byte found, when that byte is not '<'.
bool TuReadHex(std::string_view text, size_t& pos, std::string& out);
// Big-endian byte pairs as UTF-16 units; a trailing odd byte is dropped and
// units are taken as they stand.
std::u16string TuToUni(std::string_view bytes);

}  // namespace zorva
