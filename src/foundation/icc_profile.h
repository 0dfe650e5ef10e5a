#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zorva {

// One tone curve of a profile.
struct TIccCurve {
    int32_t kind = 0;  // 0 identity, 1 gamma, 2 sampled table, 3 parametric
    double gamma = 0;
    std::vector<double> table;  // samples in 0..1
    int32_t functionType = 0;   // parametric function 1..4; others evaluate as x^g
    double g = 0, a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// A profile parsed for one direction: device to PCS (IccParse...) or PCS to
// CMYK (IccParseInverse...). Unusable profiles have valid == 0.
struct TIccProfile {
    int32_t valid = 0;
    int32_t components = 0;  // 3 RGB, 1 gray, 4 CMYK
    bool isRGB = false;
    bool isGray = false;
    TIccCurve trc[3];       // red, green, blue; a gray profile uses the first
    double matrix[9] = {};  // row-major: X row (red, green, blue), then Y, then Z
    double white[3] = {};   // media white point X, Y, Z
    int32_t intent = 0;
    bool absolute = false;  // absolute colorimetric intent

    // 8/16-bit LUT ("mft1"/"mft2").
    bool hasLut = false;
    int32_t lutInputs = 0;
    int32_t lutOutputs = 0;
    int32_t lutGridPoints = 0;
    bool lutSixteenBit = false;  // "mft2": a Lab PCS then uses the legacy 16-bit encoding
    double lutMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // applied to XYZ PCS input of an output table
    bool pcsLab = false;
    std::vector<std::vector<double>> lutInputTables;
    std::vector<std::vector<double>> lutOutputTables;
    std::vector<double> lutGrid;  // first input most significant, outputs innermost

    // LUT A-to-B ("mAB ").
    bool hasAToB = false;
    int32_t aToBInputs = 0;
    int32_t aToBOutputs = 0;
    std::vector<TIccCurve> aCurves;
    bool hasAToBGrid = false;
    std::vector<int32_t> aToBGridPoints;
    std::vector<double> aToBGrid;
    std::vector<TIccCurve> mCurves;
    bool hasMatrix = false;
    double aToBMatrix[12] = {};  // 3 x 3 row-major, then three offsets
    std::vector<TIccCurve> bCurves;
};

// Passed as the available length when the caller cannot say how many bytes
// follow the pointer; the header's size is then trusted.
inline constexpr size_t kIccUnknownLength = SIZE_MAX;

// Device-to-PCS parse with intent 0.
TIccProfile IccParse(std::string_view profile);
// Device-to-PCS parse for a rendering intent (0 perceptual .. 3 absolute).
TIccProfile IccParseIntent(std::string_view profile, int32_t intent);
// Parse from a buffer whose length is the profile size in its header
// (132 bytes .. 64 MiB). Invalid for a null pointer, a size out of range or
// a size larger than `available`.
TIccProfile IccParsePtr(const void* data, size_t available = kIccUnknownLength);
TIccProfile IccParsePtrIntent(const void* data, int32_t intent, size_t available = kIccUnknownLength);
// PCS-to-CMYK parse of a CMYK output profile.
TIccProfile IccParseInverse(std::string_view profile, int32_t intent);
TIccProfile IccParseInversePtr(const void* data, int32_t intent, size_t available = kIccUnknownLength);

// Device components (missing ones count as 0) to D50 XYZ with white Y = 1;
// zeros for an invalid profile.
void IccDeviceToXYZ(const TIccProfile& profile, std::span<const double> device, double& x, double& y,
                    double& z);
// Device components to sRGB 0..1.
void IccDeviceToSRGB(const TIccProfile& profile, std::span<const double> device, double& r, double& g,
                     double& b);
// sRGB 0..1 to D50 XYZ.
void SRGBToXYZ(double r, double g, double b, double& x, double& y, double& z);
// D50 XYZ to CMYK 0..1 through an inversely parsed profile; false and zeros
// when the profile holds no 3-in, 4-out LUT.
bool IccXYZToCMYK(const TIccProfile& profile, double x, double y, double z, double& c, double& m, double& ye,
                  double& k);
// SRGBToXYZ, then IccXYZToCMYK.
bool IccSRGBToCMYK(const TIccProfile& profile, double r, double g, double b, double& c, double& m, double& ye,
                   double& k);
// Evaluates a curve at x (clamped to 0..1); the result is clamped to 0..1.
double IccCurveEval(const TIccCurve& curve, double x);

// Multilinear interpolation over a grid with per-input grid points (each at
// least 2) and `outputs` values per grid node. Inputs are clamped to 0..1.
// Writes zeros when the grid's size does not match its description.
void ClutInterp(std::span<const double> in, std::span<const int32_t> gridPoints, int32_t outputs,
                std::span<const double> grid, std::span<double> out);

}  // namespace zorva
