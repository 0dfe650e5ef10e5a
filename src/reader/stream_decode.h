#pragma once

// Filters the reader applies to stream data taken from files. Every
// decoder's output is capped, so a few hostile bytes cannot grow into
// gigabytes.

#include <cstddef>
#include <string>

namespace zorva {

// The largest decoded result of one filter step, in bytes.
size_t ReaderDecodeCap();
// Changes the cap process-wide (tests and fuzzers lower it); 0 restores the default.
void SetReaderDecodeCap(size_t cap);

// zlib inflation of file data within the cap.
std::string InflateCapped(const std::string& data);

// One content filter by full or short name; unknown names leave the bytes unchanged.
std::string DecodeOneContentFilter(const std::string& name, const std::string& data);

}  // namespace zorva
