#include <cstdlib>
#include <limits>

#include "vector/emf/emf_conv.h"
#include "vector/emf/emf_converter.h"

namespace zorva {

namespace {

void PutU32(std::string& to, uint32_t v) {
    for (int i = 0; i < 4; ++i) to += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

void EmfConv::EmitDibAt(int64_t recPos, int32_t sizeField, int32_t bmiField, int32_t bitsField,
                        int32_t ropField) {
    if (!imageCb || (flags & kMetafileNoBitmaps)) return;
    const double xDest = RdI32(recPos + 24), yDest = RdI32(recPos + 28);
    int64_t cx = RdI32(recPos + sizeField), cy = RdI32(recPos + sizeField + 4);
    const int64_t offBmi = RdU32(recPos + bmiField), cbBmi = RdU32(recPos + bmiField + 4);
    const int64_t offBits = RdU32(recPos + bitsField), cbBits = RdU32(recPos + bitsField + 4);

    if (cbBmi >= 40 && cbBits > 0) {
        // Both blocks must lie inside the record.
        if (!Holds(recPos + offBmi, cbBmi) || !Holds(recPos + offBits, cbBits)) return;
        // A destination size that is not positive takes the bitmap's own,
        // so a negative size does not mirror the image.
        if (cx <= 0) cx = std::llabs(static_cast<long long>(RdI32(recPos + offBmi + 4)));
        if (cy <= 0) cy = std::llabs(static_cast<long long>(RdI32(recPos + offBmi + 8)));
        if (cx <= 0 || cy <= 0) return;
        const int64_t fileSize = cbBmi + cbBits + 14;
        if (fileSize > std::numeric_limits<uint32_t>::max()) return;

        std::string bmp;
        bmp.reserve(static_cast<size_t>(fileSize));
        bmp += "BM";
        PutU32(bmp, static_cast<uint32_t>(fileSize));
        PutU32(bmp, 0);
        PutU32(bmp, static_cast<uint32_t>(cbBmi + 14));
        bmp.append(data.substr(static_cast<size_t>(recPos + offBmi), static_cast<size_t>(cbBmi)));
        bmp.append(data.substr(static_cast<size_t>(recPos + offBits), static_cast<size_t>(cbBits)));
        const std::string name = imageCb(bmp);
        if (name.empty()) return;

        double x1 = xDest, y1 = yDest;
        double x2 = xDest + static_cast<double>(cx), y2 = yDest + static_cast<double>(cy);
        WT(x1, y1);
        WT(x2, y2);
        const double w = x2 - x1, h = y2 - y1;
        if (w == 0 || h == 0) return;
        // Only the corners are mapped: the unit square spans the box with
        // its top row at y1 (device y grows downward).
        content += "q\n";
        Num(content, w);
        content += " 0 0 ";
        Num(content, -h);
        content += ' ';
        Num(content, x1);
        content += ' ';
        Num(content, y1 + h);
        content += " cm\n/";
        content += name;
        content += " Do\nQ\n";
        return;
    }

    // No bitmap: a few raster operations paint the destination instead.
    if (ropField <= 0 || cx <= 0 || cy <= 0 || !Holds(recPos + ropField, 4)) return;
    double r = 0, g = 0, b = 0;
    switch (RdU32(recPos + ropField)) {
        case 0x00000042:  // BLACKNESS
            break;
        case 0x00FF0062:  // WHITENESS
            r = g = b = 1;
            break;
        case 0x00F00021:  // PATCOPY: a hatched brush fills solid here
            if (brush.isNull) return;
            r = brush.r;
            g = brush.g;
            b = brush.b;
            break;
        default:
            return;
    }
    double x1 = xDest, y1 = yDest;
    double x2 = xDest + static_cast<double>(cx), y2 = yDest + static_cast<double>(cy);
    WT(x1, y1);
    WT(x2, y2);
    content += ColStr(r, g, b, false);
    Num(content, x1);
    content += ' ';
    Num(content, y1);
    content += ' ';
    Num(content, x2 - x1);
    content += ' ';
    Num(content, y2 - y1);
    content += " re f\n";
}

}  // namespace zorva
