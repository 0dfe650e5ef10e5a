#pragma once

// The page both save benchmarks write.

#include "foundation/content_writer.h"

namespace benchsave {

// 200 rectangles of 20 x 30 points in a 20-column grid, alternately filled
// and stroked, in varying colours.
inline void DrawPage(zorva::RuzuvAduContent& w, int page) {
    w.WriteLineWidth(0.5);
    for (int i = 0; i < 200; ++i) {
        const double r = ((i * 7 + page) % 256) / 255.0;
        const double g = ((i * 13) % 256) / 255.0;
        const double b = ((i * 29 + page * 3) % 256) / 255.0;
        const double x = 20 + (i % 20) * 27.5;
        const double y = 40 + (i / 20) * 38.0;
        if (i % 2 == 0) {
            w.WriteFillColorRGB(r, g, b);
            w.WriteRectangle(x, y, 20, 30);
            w.WriteFillMode(0);
        } else {
            w.WriteStrokeColorRGB(r, g, b);
            w.WriteRectangle(x, y, 20, 30);
            w.WriteFillMode(1);
        }
    }
}

}  // namespace benchsave
