#pragma once

// Steps of the loading front end that live in files of their own. Only the
// front end calls them; they are declared here so that tests can reach the
// parts no public format reaches yet.

#include <cstddef>
#include <cstdint>
#include <string>

#include "images/image_loader.h"

namespace zorva {

// A Windows bitmap: "BM" and at least 54 bytes. Fills image with 8-bit RGB.
bool LoadBmp(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image);

// Brings JPEG 2000 decoder samples to what a loaded image holds: one byte
// per sample up to 8 bits, otherwise two bytes, high byte first, scaled up
// to use all 16 bits. False when samples do not hold exactly `count` samples
// of the size the depth implies, or the depth is below 1.
bool WidenJ2KSamples(std::string& samples, size_t count, int32_t depth, int32_t& bitsPerComponent);

}  // namespace zorva
