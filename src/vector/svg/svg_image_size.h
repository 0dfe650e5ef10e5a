#pragma once

// The pixel size of an embedded image, read from its header alone, so that
// an SVG "image" can keep its aspect ratio inside its viewport.

#include <string_view>

namespace zorva {

// Width and height in pixels of PNG, JPEG or GIF data; false for anything
// else or a header that breaks off.
bool SvgImagePixelSize(std::string_view bytes, double& width, double& height);

}  // namespace zorva
