#pragma once

// Colour-space objects of imported content read for conversion to RGB, as
// images, shadings and fill colours need them; component counts of
// colour-space objects and component vectors turned into RGB bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/icc_profile.h"
#include "foundation/pdf_object.h"
#include "import/object_importer.h"
#include "render/render_resources.h"

namespace zorva {

struct Rgb8;
// The colour of count components in a colour-space record; false when the
// record cannot give one (an unknown kind, too few components). Defined
// with the renderer's colours (render_colour.cpp); a record space
// (ImageColourSpace::kRecord) converts through it.
bool ColourFromRecord(const RColorSpace& rec, const double* comps, size_t count, Rgb8& out);

// Components of a colour space: 1, 3 and 4 for the device names, the /N of
// an ICCBased stream (3 when 0 or missing), otherwise def. cs is already
// dereferenced.
int32_t CSCompsH(const PdfImpRes* context, const IPtr<IPdfObj>& cs, int32_t def);

// Components of a mesh shading's colour space; 0 when it is not usable.
int32_t MeshCSCompsH(const PdfImpRes* context, const IPtr<IPdfObj>& cs);

// Grey (n 1), CMYK (n 4) or RGB (any other n) to three bytes, each channel
// clamped into [0, 1] and rounded half to even from value * 255. A vector
// too short for its n converts as all zeros: white for CMYK, black else.
void CompsToRGB255(const double* comps, size_t count, int32_t n, uint8_t& red, uint8_t& green, uint8_t& blue);
inline void CompsToRGB255(const std::vector<double>& comps, int32_t n, uint8_t& red, uint8_t& green,
                          uint8_t& blue) {
    CompsToRGB255(comps.data(), comps.size(), n, red, green, blue);
}

// A colour-space object read for converting colours to RGB, as images and
// fill colours of imported content need it.
struct ImageColourSpace {
    enum class Family { kGray, kRGB, kCMYK, kICC, kLab, kSeparation, kDeviceN, kIndexed, kRecord };
    Family family = Family::kGray;
    int32_t comps = 1;  // components of one colour
    TIccProfile icc;    // kICC
    // kICC: tells the profile's bytes, component count and intent apart, so
    // that tables built from one profile serve every space that reads it.
    uint64_t iccKey = 0;
    // kLab: the space's white point and the ranges of a* and b*.
    std::array<double, 3> white{0.9505, 1.0, 1.089};
    std::array<double, 4> range{-100, 100, -100, 100};
    std::shared_ptr<const PdfFunction> tint;  // kSeparation, kDeviceN
    std::unique_ptr<ImageColourSpace> base;   // alternate space, or the palette's base
    int32_t hival = 0;                        // kIndexed
    std::string palette;                      // kIndexed: (hival + 1) RGB triples
    const RColorSpace* record = nullptr;      // kRecord: a bundle record, not owned

    // The colour's RGB bytes; c holds comps values in the space's own
    // terms (an index for Indexed, L*, a*, b* for Lab, tints for
    // Separation and DeviceN).
    void ToRgb(const double* c, uint8_t rgb[3]) const;
    // The /Decode a sample of bpc bits has when the image gives none.
    std::vector<double> DefaultDecode(int32_t bpc) const;
};

// Reads cs (dereferenced through context here). Null for a space that
// cannot be converted: Pattern, unknown names, broken arrays, tint
// transforms that cannot be built.
std::unique_ptr<ImageColourSpace> ReadImageColourSpace(const PdfImpRes& context, const IPtr<IPdfObj>& cs);

// The spaces as a reader of PDF objects and the document's own colour-space
// table both build them, so that every render converts a colour alike.
// The device space of n components: grey (1), CMYK (4) or RGB (any other n).
std::unique_ptr<ImageColourSpace> DeviceColourSpace(int32_t n);
// A profile of n components (1, 3 or 4); null when it cannot be used.
std::unique_ptr<ImageColourSpace> IccColourSpace(std::string_view profile, int64_t n);
// L*a*b* with the given white point and a*, b* ranges; D50 when the white
// point is missing or not positive, and the default ranges when the given
// ones are missing or reversed.
std::unique_ptr<ImageColourSpace> LabColourSpace(const std::vector<double>& white, const std::vector<double>& range);
// A palette of hival + 1 entries (clamped into 0..255) over base, each entry
// one byte per base component read over the base's own ranges; bytes past a
// short table read as 0. Null when base is null or itself Indexed.
std::unique_ptr<ImageColourSpace> IndexedColourSpace(std::unique_ptr<ImageColourSpace> base, int64_t hival,
                                                     std::string_view lookup);
// Separation (one component) or DeviceN (comps components) tints through
// fn into alt. Null when alt or fn is missing or alt is Indexed.
std::unique_ptr<ImageColourSpace> TintedColourSpace(bool deviceN, int32_t comps,
                                                    std::shared_ptr<const PdfFunction> fn,
                                                    std::unique_ptr<ImageColourSpace> alt);

// CIE L*a*b* relative to white to sRGB bytes, the white point mapped onto
// the display's white.
void LabToRgb(double l, double a, double b, const std::array<double, 3>& white, uint8_t rgb[3]);

}  // namespace zorva
