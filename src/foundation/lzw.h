#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorva {

// Output limit of LzwDecode: a short run of hostile codes can otherwise expand
// several thousandfold.
inline constexpr size_t kLzwDefaultMaxOutput = size_t{1} << 30;

// LZW as the LZWDecode filter defines it (9 to 12-bit codes, 256 clear, 257 end);
// earlyChange 1 widens codes one entry early. Empty input gives 80 40 40.
std::string LzwEncode(const std::string& data, int earlyChange);

// Decodes until the end code, a code it cannot know, or the end of the input,
// and returns what was decoded so far, at most maxOutput bytes.
std::string LzwDecode(std::string_view data, int earlyChange, size_t maxOutput = kLzwDefaultMaxOutput);

}  // namespace zorva
