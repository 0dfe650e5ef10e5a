/*
 * Works out the size a page has after rotation, swapping its sides at 90 and 270, and the matrix
 * that leads from that frame back to page coordinates, including the media box corner.
 */
#include "text/shown_page.h"

#include "document/page.h"

namespace zorva {

ShownPage ShownPageOf(const TRuzuvAduPage& page) {
    const double w = page.width, h = page.height;
    const double x0 = page.boxOffset ? page.sourceMediaBox[0] : 0;
    const double y0 = page.boxOffset ? page.sourceMediaBox[1] : 0;
    ShownPage shown;
    // A reader turns the page clockwise; the matrix turns the drawing back.
    switch (page.NormalizedRotation()) {
        // For a 600 by 800 page at the origin, the shown frame is 800 by 600; its corner (0, 0)
        // maps to (600, 0) and (800, 0) to (600, 800).
        case 90:
            shown = {h, w, {0, 1, -1, 0, x0 + w, y0}, false};
            break;
        case 180:
            shown = {w, h, {-1, 0, 0, -1, x0 + w, y0 + h}, false};
            break;
        case 270:
            shown = {h, w, {0, -1, 1, 0, x0, y0 + h}, false};
            break;
        default:
            shown = {w, h, {1, 0, 0, 1, x0, y0}, x0 == 0 && y0 == 0};
            break;
    }
    return shown;
}

}  // namespace zorva
