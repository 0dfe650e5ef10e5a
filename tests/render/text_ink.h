#pragma once

// Where text put its ink: the bounding box of dark pixels inside a band of
// a picture, for comparing line placement with a reader's picture.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "support/oracle.h"

namespace textink {

// Pixels x0..x1-1, y0..y1-1 (rows from the top).
struct Band {
    int x0, y0, x1, y1;
};

struct InkBox {
    bool found = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
};

// Grey below 128 (ITU-R 601 weights) counts as ink.
inline InkBox FindInk(const testsupport::Picture& p, const Band& band) {
    InkBox box;
    const int x0 = std::max(band.x0, 0), y0 = std::max(band.y0, 0);
    const int x1 = std::min(band.x1, p.width), y1 = std::min(band.y1, p.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* px = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
            if (299 * px[0] + 587 * px[1] + 114 * px[2] >= 128 * 1000) continue;
            if (!box.found) box = {true, x, y, x, y};
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y);
        }
    return box;
}

// Number of ink pixels in the whole picture.
inline size_t InkCount(const testsupport::Picture& p) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        n += 299 * p.rgb[i] + 587 * p.rgb[i + 1] + 114 * p.rgb[i + 2] < 128 * 1000 ? 1 : 0;
    return n;
}

// Both found and every side within tolerance pixels.
inline bool Near(const InkBox& a, const InkBox& b, int tolerance) {
    return a.found && b.found && std::abs(a.x0 - b.x0) <= tolerance && std::abs(a.y0 - b.y0) <= tolerance &&
           std::abs(a.x1 - b.x1) <= tolerance && std::abs(a.y1 - b.y1) <= tolerance;
}

inline std::string Describe(const InkBox& b) {
    if (!b.found) return "no ink";
    return "x " + std::to_string(b.x0) + ".." + std::to_string(b.x1) + ", y " + std::to_string(b.y0) + ".." +
           std::to_string(b.y1);
}

}  // namespace textink
