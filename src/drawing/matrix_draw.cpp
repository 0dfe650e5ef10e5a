// Module matrices in module units under one matrix: a square per dark
// module (a bar three modules high for PDF417), all filled at once.

#include "drawing/matrix_draw.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "document/doc.h"
#include "drawing/aztec_encode.h"
#include "drawing/datamatrix_encode.h"
#include "drawing/pdf417_encode.h"
#include "drawing/qr_encode.h"
#include "foundation/content_writer.h"

namespace zorva {

namespace {

// DrawModuleBits gives only a bool, so each false from it becomes kNoRoom, including an empty
// matrix or a missing writer. The front ends rule out a missing surface beforehand to report it
// separately.
MatrixRefusal Drawn(bool drawn) { return drawn ? MatrixRefusal::kNone : MatrixRefusal::kNoRoom; }

bool HasSurface(TRuzuvAduDoc& doc) { return doc.content.open && doc.CurrentSurface() != nullptr; }

}  // namespace

// Measures the symbol in modules, quiet zone included, derives one scale m, aligns the scaled size
// in the box and only then writes, so a refused call leaves no partial output.
bool DrawModuleBits(TRuzuvAduDoc& doc, const std::vector<uint8_t>& bits, int32_t cols, int32_t rows,
                    const ModulePlacement& place, double x, double y, double width, double height, int32_t ratio) {
    if (cols <= 0 || rows <= 0) return false;
    // Dividing avoids a cols * rows product that could overflow. With 10 columns, 25 entries hold
    // 2 full rows, so asking for 3 is refused; surplus entries are ignored.
    if (bits.size() / static_cast<size_t>(cols) < static_cast<size_t>(rows)) return false;
    if (!HasSurface(doc)) return false;
    const int32_t q = place.quiet < 0 ? 4 : place.quiet;
    const int32_t r = ratio < 2 ? 1 : ratio;
    // The quiet zone counts on both sides and is not stretched by the ratio: 10 rows at ratio 3
    // with quiet 2 make 34 modules down.
    const double across = static_cast<double>(cols) + 2.0 * q;
    const double down = static_cast<double>(rows) * r + 2.0 * q;
    // The tighter direction decides: 29 modules each way in a 58 by 87 box give min(2, 3) = 2. A
    // fixed module size is not checked against the box, so the symbol may overhang it.
    const double m = place.module > 0 ? place.module : std::min(width / across, height / down);
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(m > 0) || !std::isfinite(m)) return false;
    const double w = across * m, h = down * m;
    if (place.hAlign == 2)
        x += (width - w) / 2;
    else if (place.hAlign == 1)
        x += width - w;
    if (place.vAlign == 2)
        y += (height - h) / 2;
    else if (place.vAlign == 0)
        y += height - h;
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (!writer) return false;
    // White over the whole symbol and its quiet zone, so it reads on any
    // background; black as an explicit colour, all inside a saved state.
    writer->WriteSaveGS();
    writer->WriteFillColorRGB(1, 1, 1);
    writer->WriteRectangle(x, y, w, h);
    // The white rectangle must be painted before the fill colour changes to black.
    writer->WriteFillMode(0);
    writer->WriteFillColorRGB(0, 0, 0);
    // Each entry is left, bottom, width and height in whole modules; the scale m and the origin
    // are applied when they are written.
    std::vector<std::array<uint32_t, 4>> dark;
    const auto uq = static_cast<uint32_t>(q), ur = static_cast<uint32_t>(r);
    for (int32_t i = 0; i < rows; ++i) {
        const uint8_t* row = bits.data() + static_cast<size_t>(i) * static_cast<size_t>(cols);
        // Rows are stored top first but placed by their height above the lower edge. For 3 rows,
        // ratio 3 and quiet 2, row 0 starts at 8 and row 2 at 2.
        const uint32_t up = static_cast<uint32_t>(rows - 1 - i) * ur + uq;
        // Only the value 1 is dark; any other value stays background.
        for (int32_t j = 0; j < cols; ++j)
            if (row[j] == 1) dark.push_back({uq + static_cast<uint32_t>(j), up, 1, ur});
    }
    writer->WriteUnitRects(dark, x, y, m, m, h, false);
    writer->WriteRestoreGS();
    return true;
}

MatrixRefusal DrawQRBarcode(TRuzuvAduDoc& doc, std::string_view data, int32_t ecLevel, int32_t version,
                            int32_t mask, const ModulePlacement& place, double x, double y, double width,
                            double height) {
    // Tested before encoding, so a missing surface is reported even when the data is bad too.
    if (!HasSurface(doc)) return MatrixRefusal::kNoSurface;
    QRMatrix matrix;
    if (!QREncode(data, ecLevel, version, mask, matrix)) return MatrixRefusal::kData;
    return Drawn(DrawModuleBits(doc, matrix.modules, matrix.size, matrix.size, place, x, y, width, height, 1));
}

MatrixRefusal DrawPDF417Barcode(TRuzuvAduDoc& doc, std::string_view data, int32_t columns, int32_t ecLevel,
                                const ModulePlacement& place, double x, double y, double width, double height) {
    if (!HasSurface(doc)) return MatrixRefusal::kNoSurface;
    PDF417Matrix kept;
    if (columns >= 1) {
        if (!PDF417Encode(data, columns, ecLevel, kept)) return MatrixRefusal::kData;
    } else {
        // The column count whose symbol is closest to the box's aspect;
        // the fewer columns win a tie.
        const double aspect = height > 0 ? width / height : 2.0;
        double best = 0;
        bool found = false;
        // The 3.0 below is the row height passed to DrawModuleBits, and both must change together.
        // A trial 120 modules wide with 20 rows has aspect 120 / 60 = 2. The quiet zone is left
        // out of the comparison.
        for (int32_t c = 2; c <= 9; ++c) {
            PDF417Matrix trial;
            // A column count that cannot hold the data is skipped, since another may still
            // succeed.
            if (!PDF417Encode(data, c, ecLevel, trial)) continue;
            const double distance =
                std::fabs(static_cast<double>(trial.width) / (static_cast<double>(trial.rows) * 3.0) - aspect);
            if (!found || distance < best) {
                kept = std::move(trial);
                best = distance;
                found = true;
            }
        }
        if (!found) return MatrixRefusal::kData;
    }
    return Drawn(DrawModuleBits(doc, kept.modules, kept.width, kept.rows, place, x, y, width, height, 3));
}

MatrixRefusal DrawDataMatrixBarcode(TRuzuvAduDoc& doc, std::string_view data, const ModulePlacement& place,
                                    double x, double y, double width, double height) {
    if (!HasSurface(doc)) return MatrixRefusal::kNoSurface;
    DMMatrix matrix;
    if (!DMEncode(data, matrix)) return MatrixRefusal::kData;
    return Drawn(DrawModuleBits(doc, matrix.modules, matrix.size, matrix.size, place, x, y, width, height, 1));
}

MatrixRefusal DrawAztecBarcode(TRuzuvAduDoc& doc, std::string_view data, const ModulePlacement& place, double x,
                               double y, double width, double height) {
    if (!HasSurface(doc)) return MatrixRefusal::kNoSurface;
    AztecMatrix matrix;
    if (!AztecEncode(data, matrix)) return MatrixRefusal::kData;
    return Drawn(DrawModuleBits(doc, matrix.modules, matrix.size, matrix.size, place, x, y, width, height, 1));
}

MatrixRefusal DrawAztecRune(TRuzuvAduDoc& doc, uint8_t value, const ModulePlacement& place, double x, double y,
                            double width, double height) {
    if (!HasSurface(doc)) return MatrixRefusal::kNoSurface;
    AztecMatrix matrix;
    // Building a rune reports no failure here, so this front end never returns kData.
    AztecRuneMatrix(value, matrix);
    return Drawn(DrawModuleBits(doc, matrix.modules, matrix.size, matrix.size, place, x, y, width, height, 1));
}

}  // namespace zorva
