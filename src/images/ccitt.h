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
// The parameters of a /CCITTFaxDecode stream, with the filter's defaults.
struct FaxFilterParams {
    int32_t K = 0;           // < 0 two-dimensional only, 0 one-dimensional, > 0 mixed
    int32_t columns = 1728;  // pixels per row
    int32_t rows = 0;        // 0: as many rows as the data hold
    bool endOfLine = false;  // true: an EOL precedes every row; false: rows follow each other
    bool encodedByteAlign = false;
    bool blackIs1 = false;
    bool endOfBlock = true;  // RTC or EOFB ends the data (always honoured where met)
    int32_t damagedRowsBeforeError = 0;
};

struct FaxFilterResult {
    int32_t rows = 0;         // rows in the output
    int32_t decodedRows = 0;  // of which the data reached; the rest are white
};

// Decodes the data of a /CCITTFaxDecode stream into PDF image samples:
// rows of (columns + 7) / 8 bytes appended to `out`, pixel 0 in bit 7, 0
// black unless blackIs1, padding bits 0. Rows are read as the parameters
// frame them, never by searching for EOLs that rows without them lack;
// EOLs are accepted where they stand. Damage ends decoding (with EOLs,
// after damagedRowsBeforeError damaged rows, each skipped to the next EOL)
// and what is not decoded is white; with a row count the output always has
// that many rows. False, appending nothing, for columns below 1, a negative
// row count or more than kMaxDecodedPixels pixels.
bool DecodeFaxFilter(const uint8_t* data, size_t length, const FaxFilterParams& params, std::string& out,
                     FaxFilterResult* result = nullptr);

std::string G3Encode(const std::string& pixels, int32_t columns, int32_t rows, int32_t K);
std::string G4Encode(const std::string& pixels, int32_t columns, int32_t rows);

}  // namespace zorva
