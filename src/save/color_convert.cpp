/*
 * Converts one colour into a packed 32-bit value by way of sRGB. The input is padded to four
 * components, read into an Rgb of doubles according to its source family, clamped to 0..1 and then
 * encoded for the destination family. The first component lands in the lowest byte, so pure red
 * packs as 0x0000FF. No state is kept between calls, and an ICC source has its profile parsed anew
 * each time.
 */
#include "save/color_convert.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/icc_profile.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double EncodeSRGB(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

double DecodeSRGB(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

uint32_t Byte(double v) {
    if (v <= 0) return 0;
    if (v >= 1) return 255;
    return static_cast<uint32_t>(RoundHalfEven(v * 255));
}

// Takes l on a 0..100 scale and a, b as signed offsets around 0. With l = 100 and a = b = 0, x, y
// and z equal the white point factors and the matrix gives about 1, 1, 1, which is white.
Rgb LabToRGB(double l, double a, double b) {
    const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    const auto inv = [](double f) { return f * f * f > 0.008856 ? f * f * f : (116 * f - 16) / 903.3; };
    const double x = inv(fx) * 0.95047, y = inv(fy), z = inv(fz) * 1.08883;
    const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double bl = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    return {EncodeSRGB(Clamp01(r)), EncodeSRGB(Clamp01(g)), EncodeSRGB(Clamp01(bl))};
}

Rgb SourceToRGB(const std::vector<double>& c, int32_t source, const void* profile, int32_t intent) {
    switch (source) {
        case 0:
            return {c[0], c[1], c[2]};
        case 1:
            // Black scales what each ink leaves: cyan 0.2 with black 0.5 gives red 0.8 * 0.5 =
            // 0.4.
            return {(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3])};
        case 5:
            return LabToRGB(c[0], c[1], c[2]);
        case 6: {
            const TIccProfile icc = IccParsePtrIntent(profile, intent);
            if (icc.valid) {
                Rgb out;
                const std::vector<double> device(c.begin(), c.begin() + icc.components);
                IccDeviceToSRGB(icc, device, out.r, out.g, out.b);
                return out;
            }
            return {c[0], c[0], c[0]};
        }
        default:
            return {c[0], c[0], c[0]};
    }
}

// Packs lightness scaled to 0..255, then a and b shifted by 128 so that neutral colours sit at
// 128: white becomes 0x8080FF.
uint32_t RGBToLab(const Rgb& s) {
    const double r = DecodeSRGB(s.r), g = DecodeSRGB(s.g), b = DecodeSRGB(s.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : (903.3 * t + 16) / 116; };
    const double l = (116 * f(y) - 16) / 100;
    // a and b of sRGB colours lie well inside -128..127; clamping keeps the
    // bytes apart whatever rounding does at the edge.
    const int64_t a = std::clamp<int64_t>(RoundHalfEven(500 * (f(x) - f(y))) + 128, 0, 255);
    const int64_t bb = std::clamp<int64_t>(RoundHalfEven(200 * (f(y) - f(z))) + 128, 0, 255);
    return Byte(l) | static_cast<uint32_t>(a) << 8 | static_cast<uint32_t>(bb) << 16;
}

uint32_t RGBToCMYK(const Rgb& s) {
    const double k = 1 - std::max({s.r, s.g, s.b});
    // Pure black must leave here, since the divisions below would be by zero.
    if (k >= 1) return 0xFF000000u;
    // Takes the shared gray out into k first: (0.5, 0.25, 0) has k 0.5, hence c 0, m 0.5 and y 1.
    const double c = (1 - s.r - k) / (1 - k), m = (1 - s.g - k) / (1 - k), y = (1 - s.b - k) / (1 - k);
    const uint32_t kb = k <= 0 ? 0 : static_cast<uint32_t>(RoundHalfEven(k * 255));
    return Byte(c) | Byte(m) << 8 | Byte(y) << 16 | kb << 24;
}

}  // namespace

uint32_t ConvColorI(const double* components, uint32_t count, int32_t source, const void* profile,
                    int32_t dest, int32_t intent) {
    if (!components) return 0;
    // Never read past what the caller gave: missing components are 0.
    std::vector<double> c(4, 0.0);
    for (uint32_t i = 0; i < count && i < c.size(); ++i) c[i] = components[i];
    Rgb s = SourceToRGB(c, source, profile, intent);
    // The encoders rely on 0..1; RGBToCMYK would otherwise get a negative k.
    s = {Clamp01(s.r), Clamp01(s.g), Clamp01(s.b)};
    switch (dest) {
        case 1:
            return RGBToCMYK(s);
        case 2:
            return Byte(0.3 * s.r + 0.59 * s.g + 0.11 * s.b);
        case 5:
            return RGBToLab(s);
        default:
            return Byte(s.r) | Byte(s.g) << 8 | Byte(s.b) << 16;
    }
}

}  // namespace zorva
