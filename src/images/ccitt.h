#pragma once

// Fax-coded bilevel data (ITU-T T.4 and T.6): decoders for TIFF pages and
// for /CCITTFaxDecode images of imported pages, and the matching encoders.
// Pixel planes hold one byte per pixel, rows top-down: 0 white, 1 black.
// A plane larger than kMaxDecodedPixels is refused with an empty result.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorva {

// T.4: K < 0 hands over to G4Decode; K = 0 one-dimensional rows; K > 0 a
// tag bit per row. blackIs1 inverts every output byte at the end.
std::string G3Decode(const std::string& data, int32_t columns, int32_t rows, int32_t K, bool blackIs1,
                     bool encodedByteAlign, bool rowsWithoutEol);
std::string G4Decode(const std::string& data, int32_t columns, int32_t rows);
// The same decoding (K < 0 the two-dimensional coding of G4Decode) appended
// to `packed` as rows of (columns + 7) / 8 bytes, pixel 0 in bit 7, 1 black:
// an eighth of the memory of a plane. False, appending nothing, when the
// plane is refused.
bool FaxDecodePacked(const uint8_t* data, size_t length, int32_t columns, int32_t rows, int32_t K,
                     bool encodedByteAlign, bool rowsWithoutEol, std::string& packed);
std::string G3Encode(const std::string& pixels, int32_t columns, int32_t rows, int32_t K);
std::string G4Encode(const std::string& pixels, int32_t columns, int32_t rows);

}  // namespace zorva
