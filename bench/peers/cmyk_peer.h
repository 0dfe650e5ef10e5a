#pragma once

#include <string>

// The image workload done by the peer colour engine: 8-bit RGB samples
// (taken as sRGB) turned into 8-bit CMYK through the output profile with
// relative colorimetric intent, then deflated at level 6. False when the
// peer failed.
bool PeerConvertImage(const std::string& profile, const std::string& rgb, std::string& deflated);
