#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The image workload through the peer library: one page per image, each
// page showing pages[p] (width x height RGB samples, 8 bits) over the whole
// page, saved to path with all its compression on. False when the peer failed.
bool PeerImagesReference(const std::string& path, const uint8_t* const* samples, int pages, int width,
                         int height);

// The JPEG workload through the peer library: page p shows files[p] (a JPEG
// file, taken over as it is) over the whole width x height point page,
// saved to path with all its compression on. False when the peer failed.
bool PeerJpegPages(const std::string& path, const std::vector<std::string>& files, double width,
                   double height);
