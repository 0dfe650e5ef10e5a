#pragma once

#include <string>
#include <string_view>

namespace zorva {

// Base-85 text of data ending in "~>", no "<~" and no line breaks.
std::string Ascii85Encode(const std::string& data);

// Decodes base-85 text up to "~" or the end; empty result for a character
// outside "!".."u" (white space aside), a "z" inside a group, or a group
// whose value does not fit in four bytes.
std::string Ascii85Decode(std::string_view data);

// Two upper-case hex digits per byte, then ">".
std::string AsciiHexEncode(const std::string& data);

// Decodes hex digit pairs up to ">"; a lone last digit gets a low digit 0;
// empty result for any character other than digits and white space.
std::string AsciiHexDecode(std::string_view data);

// Run-length records ending in the byte 128 (runs of 3 to 128 equal bytes).
std::string RunLengthEncode(const std::string& data);

// Expands run-length records up to the byte 128 or the end of the input.
std::string RunLengthDecode(std::string_view data);

}  // namespace zorva
