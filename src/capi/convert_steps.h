#pragma once

// Steps of the file conversion that repair imported pages for a target:
// RGB to CMYK and the flattening of transparent pages.

#include <cstdint>
#include <functional>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// The page at index (0-based) rendered at w x h pixels: 3 bytes per pixel,
// rows top to bottom. Empty when it cannot be rendered.
using PagePixelSource = std::function<std::string(TRuzuvAduDoc& doc, int32_t index, int32_t w, int32_t h)>;
// Rewrites the RGB of imported pages through the CMYK profile file at path.
using CmykConversion = std::function<void(TRuzuvAduDoc& doc, const std::string& profilePath)>;

// Replaces out with the bytes of the regular file at path: true when it was
// read and is not empty. Otherwise out is unchanged and reason (when given)
// tells why, with the system's text for a failed open or read.
bool ReadWholeFileLocal(const std::string& path, std::string& out, std::string* reason = nullptr);

// Rewrites imported RGB content and images to CMYK through the profile file;
// a missing or empty profile, or any failure, leaves the document as it is.
void ConvertRGBtoCMYK(TRuzuvAduDoc& doc, const std::string& cmykProfilePath);

// The page at index drawn whole by the renderer at w x h pixels, without
// its annotations' appearances: the annotations stay on the flattened page
// and would otherwise show twice. Empty when the page cannot be rendered.
std::string RenderedPagePixels(TRuzuvAduDoc& doc, int32_t index, int32_t w, int32_t h);

// For a CMYK target with a profile path, converts imported RGB to CMYK; for
// a target that forbids transparency, replaces each transparent imported
// page by its picture at 150 dpi from pixels. A picture is RGB, so for a
// CMYK target it is converted as well. Returns the number of pages
// flattened.
int32_t RepairColorAndTransparency(TRuzuvAduDoc& doc, int32_t code, const std::string& cmykProfilePath,
                                   const PagePixelSource& pixels,
                                   const CmykConversion& toCmyk = ConvertRGBtoCMYK);

}  // namespace zorva
