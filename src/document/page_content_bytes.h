#pragma once

// Page content as whole-page renders draw it, the part of the page they
// show, and the quarter turns of a rendered bitmap.

#include <array>
#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// The content text of the page at 0-based pageIndex, as written so far; an
// imported page is materialised first. False (content empty) for an index
// outside the pages. Optional content is left in.
bool GetPageContentBytes(TRuzuvAduDoc& doc, int32_t pageIndex, std::string& content);

// The content a whole-page render draws: the page's content without the
// sections of the layers (and layer memberships) the document's default
// configuration hides, so a render shows what a reader shows. False
// (content empty) for an index outside the pages.
bool GetPageRenderContent(TRuzuvAduDoc& doc, int32_t pageIndex, std::string& content);

// The area of the page a whole-page render shows, in the coordinates of its
// content, as x, y, width, height: an imported page whose source media box
// does not start at (0, 0) keeps its source coordinates, so it shows that
// media box; any other page shows (0, 0, width, height). An index outside
// the pages gives all zeros.
std::array<double, 4> WholePageViewBox(TRuzuvAduDoc& doc, int32_t pageIndex);

// Turns packed RGB rows (3 bytes per pixel, from the top, no gaps) by angle
// degrees, reduced into 0..359: 90 a quarter turn clockwise, 180 a half
// turn, 0 a copy, any other value a quarter turn counter-clockwise. The new
// size goes to newWidth x newHeight. Without pixels (null source or a side
// not above 0) dst is emptied and the size is reported unchanged.
void RotateRGB(const uint8_t* src, int32_t width, int32_t height, int32_t angle, std::string& dst,
               int32_t& newWidth, int32_t& newHeight);

}  // namespace zorva
