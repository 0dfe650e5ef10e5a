#pragma once

// The toolbar icons: SVG drawings keyed by name, turned into bitmaps by the
// engine itself (the drawing placed on a one-page PDF, the page rendered).

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

// The SVG document of an icon key (ASCII case ignored), "" for none.
std::string ViewerIconSvg(const std::string& key);

}  // namespace zorva

namespace zorva::viewercore {

// One rendered icon: size x size pixels, rows top-down, each blue, green,
// red, alpha with the colour premultiplied; no pixels when it failed.
struct IconBitmap {
    int size = 0;
    std::vector<uint8_t> pixels;
};

// Renders the icon of key at size x size pixels; alpha comes from the
// difference of a pass over black and one over white.
bool RenderIcon(const std::string& key, int size, IconBitmap* out);
// One bitmap per icon slot of the toolbar table (23), each of the given
// size; slots without an icon, or whose icon failed, have no pixels.
std::vector<IconBitmap> RenderToolbarIcons(int size);

}  // namespace zorva::viewercore
