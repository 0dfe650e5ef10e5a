#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorva {

// How an inflation ended. Anything but kComplete means the result is partial.
enum class FlateStatus {
    kComplete,   // the zlib stream ended and its checksum matched
    kTruncated,  // the input ran out before the stream ended (empty input included)
    kDamaged,    // the inflater met corrupt data or a bad checksum
    kCapped,     // the output reached the caller's limit; more would have followed
    kFailed,     // the inflater could not be set up
};

// Output limit of the plain FlateDecompress: a few KB of hostile data must not
// grow into gigabytes, yet the largest genuine streams stay well below it.
inline constexpr size_t kFlateDefaultMaxOutput = size_t{1} << 30;

// zlib-format bytes of data, compressed whole by libdeflate. level is the
// engine's setting: 0..9 map to zlib levels 0,6,1,9,6,6,6,6,6,9 and anything
// else to 6, and libdeflate runs at that level of its zlib-like scale. Empty
// for empty input or when the compressor fails.
std::string FlateCompress(const std::string& data, int level);
// The zlib level of the engine's compression setting (table above).
int FlateZlibLevel(int level);

// Inflates zlib-format data, whole by libdeflate where it can finish the stream
// inside the limit, else by zlib in steps. Never fails loudly: on damage it
// returns what was inflated before the fault. At most kFlateDefaultMaxOutput
// bytes are produced.
std::string FlateDecompress(std::string_view data);

// As above with a caller-set output limit; the result never exceeds maxOutput
// bytes. When status is given it receives how the inflation ended.
std::string FlateDecompress(std::string_view data, size_t maxOutput, FlateStatus* status = nullptr);

}  // namespace zorva
