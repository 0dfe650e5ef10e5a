#pragma once

// A BMP held in memory whose length is known only from its own file-size
// field: the header decides how far that field is believed.

#include <cstdint>

namespace zorva {

// The most bytes a BMP file the reader accepts can need: a 32-bit bitmap at
// the reader's pixel limit plus room for its headers and palette.
inline constexpr uint64_t kMaxBmpFileBytes = (uint64_t{1} << 28) + (uint64_t{1} << 16);

// Writers may pad a file past its last row; a field exceeding what the
// header needs by more than this disagrees with it.
inline constexpr uint64_t kBmpSizeSlack = 16;

enum class BmpSpan {
    kTrusted,
    kShorterThanHeader,  // the field does not cover the 54-byte headers
    kTooLarge,           // the field exceeds kMaxBmpFileBytes
    kMismatch,           // the field disagrees with what the header needs
};

// Checks the size field against the header. bytes must hold at least the
// 54-byte headers when the field says so; nothing past them is read. On
// kTrusted, length is what the reader may read: never beyond the field,
// and never beyond the bytes the header accounts for.
BmpSpan TrustedBmpLength(const uint8_t* bytes, uint32_t sizeField, uint64_t& length);

}  // namespace zorva
