#pragma once

// Small byte-string helpers. Case rules fold ASCII letters only, so results
// never depend on the host's locale.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

namespace dstr {

// Equal length and equal bytes after folding "A".."Z" to "a".."z".
bool SameText(std::string_view a, std::string_view b);

// `count` bytes from the 1-based `start` (below 1 counts as 1); empty when
// count <= 0 or start lies beyond the end.
std::string Copy(std::string_view s, int start, int64_t count);

// Without leading and trailing bytes 0x00..0x20.
std::string Trim(std::string_view s);

// True when `s` ends with `suffix` (always for an empty suffix).
bool EndsWith(std::string_view s, std::string_view suffix);

// Replaces every non-overlapping `search`, left to right, without rescanning
// inserted text; an empty `search` leaves `s` unchanged.
std::string ReplaceAll(std::string_view s, std::string_view search, std::string_view replacement);

// Parts between bytes that occur in `delimiters`; empty parts are kept unless
// `dropEmpty`. Empty text gives no parts.
std::vector<std::string> Split(std::string_view s, std::string_view delimiters, bool dropEmpty);

// Shortest plain number text: integers below 1e15 without a point, others
// with at most six decimals ("1.5", "0.123457").
std::string NSTrim(double x);

}  // namespace dstr

// Copies with only the ASCII letters re-cased.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

}  // namespace zorva
