#pragma once

// Windows-style code-page conversions over the platform's iconv. Code page 0
// is Windows-1252, 1200 UTF-16LE, 65001 UTF-8, any other n the converter
// "CP<n>". A code page the converter does not know fails. Neither call
// appends a NUL.

#include <cstdint>

namespace zorva {

// Converts `srcLen` bytes (negative: up to the first NUL) to UTF-16. With a
// destination and dstCap > 0 returns the units written, 0 when the text is
// invalid or does not fit; without one returns the units needed. 0 for empty
// input or an unknown code page. `flags` is ignored.
int ZorvaMultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* src, int srcLen, char16_t* dst,
                             int dstCap);

// Converts `srcLen` UTF-16 units (negative: up to the first NUL) to the code
// page. Units the code page cannot hold become U+FFFD for UTF-8 and UTF-16,
// else the first byte of `defaultChar` ("?" when null or empty), and set
// *usedDefault to 1 (it is set to 0 first). With a destination and
// dstCap > 0 returns the bytes written, 0 when they do not fit; without one
// the bytes needed. 0 for empty input or an unknown code page.
int ZorvaWideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* src, int srcLen, char* dst,
                             int dstCap, const char* defaultChar, int* usedDefault);

}  // namespace zorva
