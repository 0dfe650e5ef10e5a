#pragma once

// Two-dimensional barcodes drawn into the current page or canvas: a module
// matrix painted as a white background over the symbol and its quiet zone
// and black modules, and the front ends that encode data for it.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

// Where a symbol goes in its box and how big its modules are.
struct ModulePlacement {
    int32_t quiet = 0;     // quiet-zone width in modules; below 0 means 4
    int32_t hAlign = 0;    // 0 keep x, 1 right edge at x + width, 2 centred
    int32_t vAlign = 0;    // 0 upper edge at y + height, 1 keep y, 2 centred
    double module = 0;     // module size; 0 or less: the largest that fits
};

// Paints bits (cols x rows, top row first, 1 dark) with rows `ratio`
// modules high (below 2 means 1). Row 0 is the symbol's top row on the
// page in either coordinate system. False, with nothing written, without a
// surface, for an empty matrix, or when no module size fits the box.
bool DrawModuleBits(TRuzuvAduDoc& doc, const std::vector<uint8_t>& bits, int32_t cols, int32_t rows,
                    const ModulePlacement& place, double x, double y, double width, double height, int32_t ratio);

// What a front end could not do, for the caller's message.
enum class MatrixRefusal { kNone, kNoSurface, kNoRoom, kData };

// The front ends: encode, then draw. ecLevel 0..3 (L, M, Q, H) for QR and
// 0..8 for PDF417; version and mask -1 for automatic; columns below 1 for
// the column count whose symbol best matches the box's aspect.
MatrixRefusal DrawQRBarcode(TRuzuvAduDoc& doc, std::string_view data, int32_t ecLevel, int32_t version,
                            int32_t mask, const ModulePlacement& place, double x, double y, double width,
                            double height);
MatrixRefusal DrawPDF417Barcode(TRuzuvAduDoc& doc, std::string_view data, int32_t columns, int32_t ecLevel,
                                const ModulePlacement& place, double x, double y, double width, double height);
MatrixRefusal DrawDataMatrixBarcode(TRuzuvAduDoc& doc, std::string_view data, const ModulePlacement& place,
                                    double x, double y, double width, double height);
MatrixRefusal DrawAztecBarcode(TRuzuvAduDoc& doc, std::string_view data, const ModulePlacement& place, double x,
                               double y, double width, double height);
MatrixRefusal DrawAztecRune(TRuzuvAduDoc& doc, uint8_t value, const ModulePlacement& place, double x, double y,
                            double width, double height);

}  // namespace zorva
