/*
 * Applies and undoes the row-wise differencing used on PDF stream data around compression.
 * ApplyPdfPredictor normalizes the parameters, works out row and pixel sizes and hands the data to
 * the TIFF or PNG decoder. PNG rows carry a leading filter byte and go through Predict byte by
 * byte, while TIFF rows keep their length and are rewritten by TiffRow in a copy. Where rows are
 * processed, bytes after the last whole row are dropped.
 */
#include "foundation/predictors.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "foundation/checked_int.h"

namespace zorva {

namespace {

// Limits of a sane /DecodeParms: PDF colour spaces have at most 32 components,
// and no sample is wider than 32 bits.
constexpr int kMaxColors = 32;
constexpr int kMaxBitsPerComponent = 32;

// Picks the neighbour nearest to left + up - upLeft; ties go to left, then up, and encoder and
// decoder must agree on that order. With left 10, up 20 and upLeft 12 the estimate is 18, the
// distances are 8, 2 and 6, and up wins.
uint8_t Paeth(uint8_t left, uint8_t up, uint8_t upLeft) {
    int estimate = left + up - upLeft;
    int toLeft = std::abs(estimate - left);
    int toUp = std::abs(estimate - up);
    int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return left;
    return toUp <= toUpLeft ? up : upLeft;
}

// The value PNG filter type predicts from the left, upper and upper-left bytes;
// unknown types predict 0, so their rows pass unchanged.
uint8_t Predict(int type, uint8_t left, uint8_t up, uint8_t upLeft) {
    switch (type) {
        case 1:
            return left;
        case 2:
            return up;
        case 3:
            return static_cast<uint8_t>((left + up) / 2);
        case 4:
            return Paeth(left, up, upLeft);
        default:
            return 0;
    }
}

// Reads byte i of a row, or 0 outside it (before its start, or above the first row).
uint8_t At(const uint8_t* row, size_t i, size_t back) { return row && i >= back ? row[i - back] : 0; }

// Rows of rowBytes bytes that data holds in full; 0 for a row length of 0 or less.
size_t WholeRows(const std::string& data, int64_t rowBytes, size_t extra) {
    if (rowBytes <= 0) return 0;
    return data.size() / (static_cast<size_t>(rowBytes) + extra);
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint8_t* Bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

// Adds (decode) or subtracts (encode) the sample `colors` places back, modulo
// 2^bits, over the row's 8 or 16-bit samples. Encoding runs backwards so that
// each difference is taken against an unchanged sample.
void TiffRow(uint8_t* row, size_t rowBytes, int bits, size_t colors, bool decode) {
    size_t width = bits / 8;
    // An odd last byte in a 16-bit row belongs to no sample and stays as it is.
    size_t samples = rowBytes / width;
    auto get = [&](size_t k) { return width == 1 ? row[k] : (row[2 * k] << 8 | row[2 * k + 1]); };
    auto put = [&](size_t k, int v) {
        if (width == 1) {
            row[k] = static_cast<uint8_t>(v);
        } else {
            row[2 * k] = static_cast<uint8_t>(v >> 8);
            row[2 * k + 1] = static_cast<uint8_t>(v);
        }
    };
    if (decode) {
        // Forward order matters: the sample at k - colors must already be restored. In 8 bits, 5
        // followed by a difference of 254 gives 259, stored as 3.
        for (size_t k = colors; k < samples; ++k) put(k, get(k) + get(k - colors));
    } else {
        // The test compares before decrementing, so a row with no more than `colors` samples is
        // left alone.
        for (size_t k = samples; k-- > colors;) put(k, get(k) - get(k - colors));
    }
}

std::string TiffPredictor(const std::string& data, int64_t rowBytes, int bitsPerComponent, int colors,
                          bool decode) {
    // Other sample widths come back unchanged, partial last row included.
    if (bitsPerComponent != 8 && bitsPerComponent != 16) return data;
    size_t rows = WholeRows(data, rowBytes, 0);
    std::string out(data, 0, rows * static_cast<size_t>(std::max<int64_t>(rowBytes, 0)));
    size_t step = static_cast<size_t>(std::max(colors, 1));
    for (size_t r = 0; r < rows; ++r) {
        TiffRow(Bytes(out) + r * rowBytes, rowBytes, bitsPerComponent, step, decode);
    }
    return out;
}

}  // namespace

std::string PngPredictorEncode(const std::string& data, int64_t rowBytes, int bitsPerComponent,
                               int bytesPerPixel, int predictor) {
    size_t rows = WholeRows(data, rowBytes, 0);
    if (rows == 0) return {};
    size_t row = static_cast<size_t>(rowBytes);
    // 16-bit samples double the distance here, whereas PngPredictorDecode uses its argument as
    // given: 3 becomes 6, and decoding the result needs 6.
    size_t bpp = std::max(bytesPerPixel, 1) * (bitsPerComponent == 16 ? 2u : 1u);
    // 10 to 14 map to filter types 0 to 4; 15 uses type 1 for all rows.
    int type = predictor == 15 ? 1 : predictor - 10;
    std::string out(rows * (row + 1), '\0');
    const uint8_t* in = Bytes(data);
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* cur = in + r * row;
        // Neighbours come from the unfiltered input, matching the values the decoder will have
        // restored by then.
        const uint8_t* above = r > 0 ? cur - row : nullptr;
        uint8_t* dst = Bytes(out) + r * (row + 1);
        dst[0] = static_cast<uint8_t>(type);
        for (size_t i = 0; i < row; ++i) {
            uint8_t guess = Predict(type, At(cur, i, bpp), At(above, i, 0), At(above, i, bpp));
            dst[i + 1] = static_cast<uint8_t>(cur[i] - guess);
        }
    }
    return out;
}

std::string PngPredictorDecode(const std::string& data, int64_t rowBytes, int bytesPerPixel) {
    size_t rows = WholeRows(data, rowBytes, 1);
    if (rows == 0) return {};
    size_t row = static_cast<size_t>(rowBytes);
    size_t bpp = static_cast<size_t>(std::max(bytesPerPixel, 1));
    std::string out(rows * row, '\0');
    const uint8_t* in = Bytes(data);
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* src = in + r * (row + 1);
        uint8_t* cur = Bytes(out) + r * row;
        // Points into the output, because the filters refer to restored bytes; filling cur from
        // left to right likewise makes its left neighbour ready in time.
        const uint8_t* above = r > 0 ? cur - row : nullptr;
        // Each row names its own filter, so types may vary from row to row.
        int type = src[0];
        for (size_t i = 0; i < row; ++i) {
            uint8_t guess = Predict(type, At(cur, i, bpp), At(above, i, 0), At(above, i, bpp));
            cur[i] = static_cast<uint8_t>(src[i + 1] + guess);
        }
    }
    return out;
}

std::string TiffPredictorEncode(const std::string& data, int64_t rowBytes, int bitsPerComponent, int colors) {
    return TiffPredictor(data, rowBytes, bitsPerComponent, colors, false);
}

std::string TiffPredictorDecode(const std::string& data, int64_t rowBytes, int bitsPerComponent, int colors) {
    return TiffPredictor(data, rowBytes, bitsPerComponent, colors, true);
}

std::string ApplyPdfPredictor(const std::string& data, int predictor, int columns, int colors,
                              int bitsPerComponent) {
    // 2 selects TIFF and 10 upwards PNG; other values leave the data as it is.
    if (predictor <= 1 || (predictor >= 3 && predictor <= 9)) return data;
    colors = std::max(colors, 1);
    columns = std::max(columns, 1);
    if (bitsPerComponent < 1) bitsPerComponent = 8;
    if (colors > kMaxColors || bitsPerComponent > kMaxBitsPerComponent) return data;
    int64_t pixelBits = int64_t{colors} * bitsPerComponent;
    const std::optional<int64_t> rowBits = TryMul(pixelBits, int64_t{columns});
    if (!rowBits || *rowBits > INT64_MAX - 7) return data;
    // Rows are padded to whole bytes: 10 columns of one 1-bit colour take 10 bits, hence 2 bytes.
    int64_t rowBytes = (*rowBits + 7) / 8;
    if (predictor == 2) return TiffPredictorDecode(data, rowBytes, bitsPerComponent, colors);
    // PNG filters work on bytes, not samples, so pixels narrower than a byte use distance 1.
    int bytesPerPixel = static_cast<int>(std::max<int64_t>((pixelBits + 7) / 8, 1));
    return PngPredictorDecode(data, rowBytes, bytesPerPixel);
}

}  // namespace zorva
