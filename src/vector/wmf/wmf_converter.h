#pragma once

// Windows metafiles (WMF), placeable or plain, to content-stream text drawn
// inside a target rectangle: one opening "q" and "cm" that map the picture
// box onto the rectangle, then the records in raw logical units, then "Q".

#include <cstdint>
#include <string>
#include <string_view>

#include "vector/emf/metafile_callbacks.h"

namespace zorva {

// The picture box a WMF is fitted by: the placeable header's bounding box,
// else the last window origin and extent records, else (0, 0, defaultWidth,
// defaultHeight) when both are above 0. False when the data is no WMF or
// the box has no width or height.
bool WMFPictureBox(std::string_view data, int32_t defaultWidth, int32_t defaultHeight, double& left, double& top,
                   double& right, double& bottom);

// Converts a WMF into `out` (emptied first); x, y: lower-left corner of the
// target; a width or height of 0 or less follows from the picture box.
// Every text record is set in `defFont`. False, with `out` empty, when the
// header is rejected or the picture box is empty. Throws only what the
// callback throws and std::bad_alloc.
bool WMFToPDF(std::string_view data, double x, double y, double w, double h, const std::string& defFont,
              const MetafileImageCallback& imageCb, uint32_t flags, std::string& out, int32_t defaultWidth = 0,
              int32_t defaultHeight = 0);

// The placeable header's size: width and height of its bounding box and its
// units per inch (96 when the field is 0). False, outputs untouched, for a
// plain WMF or fewer than 22 bytes; true when both sizes are above 0.
bool WMFGetExtent(std::string_view data, int32_t& width, int32_t& height, int32_t& unitsPerInch);

// A WMF is never turned into an EMF here: always false with `out` empty.
bool WMFToEMFBytes(std::string_view data, std::string& out, int32_t resolution);

}  // namespace zorva
