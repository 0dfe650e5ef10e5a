#pragma once

// Enhanced metafiles (EMF) to content-stream text drawn inside a target
// rectangle: one opening "q" and "cm" that map the header's bounds onto
// the rectangle, then the records in raw device units, then "Q".

#include <cstdint>
#include <string>
#include <string_view>

#include "vector/emf/metafile_callbacks.h"

namespace zorva {

// The bounds rectangle of the EMF header (device units). True when the data
// holds at least 44 bytes, the first record is the header (type 1) and
// bytes 40 to 43 are " EMF"; the rectangle itself is not checked.
bool EMFGetBounds(std::string_view bytes, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);

// Converts an EMF into `out` (emptied first). x, y: lower-left corner of the
// target in the receiving content's space; a width or height of 0 or less
// follows from the bounds' aspect ratio. False, with `out` empty, when the
// header is rejected or its bounds are empty; a malformed record only ends
// the drawing early. `patternDist` is the hatch spacing in points. Throws
// only what the callbacks throw and std::bad_alloc.
bool EMFToPDF(std::string_view bytes, double x, double y, double width, double height, const std::string& defFont,
              const MetafileImageCallback& imageCb, uint32_t flags, std::string& out,
              const MetafileFontCallback& fontCb, const MetafileGlyphCallback& glyphCb, double patternDist);

// Metafile conversion flags both converters read.
inline constexpr uint32_t kMetafileNoBitmaps = 0x100;
inline constexpr uint32_t kMetafileNoText = 0x800;

}  // namespace zorva
