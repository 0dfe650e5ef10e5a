#pragma once

#include <cstdint>
#include <string>

namespace zorva {

// Filters each row of rowBytes bytes with one PNG filter type: predictor 10..14
// gives type 0..4 (None, Sub, Up, Average, Paeth), 15 gives Sub. bytesPerPixel
// counts 8-bit samples and is doubled for 16 bits per component. Each output row
// is its type byte and the filtered bytes; a partial last row is dropped.
std::string PngPredictorEncode(const std::string& data, int64_t rowBytes, int bitsPerComponent,
                               int bytesPerPixel, int predictor);

// Undoes PNG row filters over rows of one type byte plus rowBytes bytes; a row of
// an unknown type is copied as it is, a partial last row is dropped.
std::string PngPredictorDecode(const std::string& data, int64_t rowBytes, int bytesPerPixel);

// TIFF predictor 2 for 8 or 16 bits per component (other depths pass unchanged);
// a partial last row is dropped.
std::string TiffPredictorEncode(const std::string& data, int64_t rowBytes, int bitsPerComponent, int colors);
std::string TiffPredictorDecode(const std::string& data, int64_t rowBytes, int bitsPerComponent, int colors);

// Undoes the predictor of a /DecodeParms dictionary: 2 TIFF, 10 and above PNG;
// 1 or less and 3..9 leave the data unchanged, as do more than 32 colors, more
// than 32 bits per component and rows too long to describe.
std::string ApplyPdfPredictor(const std::string& data, int predictor, int columns, int colors,
                              int bitsPerComponent);

}  // namespace zorva
