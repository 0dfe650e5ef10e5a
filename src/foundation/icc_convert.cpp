/*
 * Evaluates a parsed TIccProfile numerically and leaves it unchanged. Going forward, DeviceToXYZ
 * uses the first model the profile has, in the order mAB pipeline, 8/16-bit LUT, matrix with
 * curves, gray curve; table results also pass through DecodePCS. IccDeviceToXYZ adds the absolute
 * scaling, and IccDeviceToSRGB builds on it. Going back, EncodePCS prepares XYZ for the same
 * RunLut, now fed by an inversely parsed profile.
 */
#include "foundation/icc_profile.h"

// Colour conversion through parsed ICC profiles: device to PCS XYZ and sRGB,
// and sRGB or XYZ through a CMYK output table.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "foundation/checked_int.h"

namespace zorva {
namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<double, 9>;

// The matrices are row-major, as Mul reads them. PCS colours are relative to D50 while sRGB is
// defined for D65, so each trip between the two needs an adaptation matrix beside the sRGB one.
constexpr Mat3 kBradfordD50ToD65 = {0.9555766, -0.0230393, 0.0631636,  -0.0282895, 1.0099416,
                                    0.0210077, 0.0122982,  -0.0204830, 1.3299098};
constexpr Mat3 kBradfordD65ToD50 = {1.0478112,  0.0228866,  -0.0501270, 0.0295424, 0.9904844,
                                    -0.0170491, -0.0092345, 0.0150436,  0.7521316};
constexpr Mat3 kXYZToLinearSRGB = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                   0.0415560, 0.0556434,  -0.2040259, 1.0572252};
constexpr Mat3 kLinearSRGBToXYZ = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                                   0.0721750, 0.0193339, 0.1191920, 0.9503041};

// Lab white used by the PCS encoding of the tables.
constexpr double kLabWhiteX = 0.9643;
constexpr double kLabWhiteZ = 0.8251;
// The two thresholds mark one point seen from either side: (6/29)^3 = 0.008856.
constexpr double kLabEpsilonF = 6.0 / 29.0;
constexpr double kLabSlope = 0.12841854934601665;  // 3 * (6/29)^2
constexpr double kLabEpsilonT = 0.008856451679035631;
// XYZ is stored with 1.0 at 0x8000, so the normalised value 1.0 (0xFFFF) means about 1.99997 and Y
// = 1 is held as about 0.50001.
constexpr double kXYZEncoding = 65535.0 / 32768.0;
// 16-bit LUTs keep the older Lab encoding, where 0xFF00 (not 0xFFFF) is L* 100
// and a*, b* step by 1/256; without it paper white reads as L* 99.6.
constexpr double kLegacyLab16 = 65535.0 / 65280.0;
// Sizes the fixed arrays below and limits ClutInterp to 2^8 = 256 corners; larger input counts are
// turned away before the arrays are used.
constexpr int kMaxGridInputs = 8;

// Clamps to 0..1; NaN becomes 0 so that it can never reach an index.
double Clamp01(double v) {
    // Written as a negation because comparisons with NaN are false; v <= 0 would let NaN through.
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
}

Vec3 Mul(const Mat3& m, const Vec3& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// Piecewise-linear lookup in an evenly sampled table; empty tables pass x.
double InterpTable(const std::vector<double>& table, double x) {
    size_t n = table.size();
    if (n == 0) return x;
    if (n == 1) return table[0];
    double p = Clamp01(x) * static_cast<double>(n - 1);
    size_t i = static_cast<size_t>(p);
    // At x = 1 the position is n - 1 and table[i + 1] would lie past the end. Otherwise, with n =
    // 5 and x = 0.6, p is 2.4 and the result lies 0.4 of the way from table[2] to table[3].
    if (i >= n - 1) return table[n - 1];
    double w = p - static_cast<double>(i);
    return table[i] + (table[i + 1] - table[i]) * w;
}

// a^g with the conventions of the curve types: a power of 0 is 1.
double Power(double base, double g) { return g == 0 ? 1.0 : std::pow(base, g); }

// x >= -b/a, with a = 0 read as the IEEE quotient would be (only b > 0 passes).
bool AtOrAboveRoot(double x, double a, double b) { return a != 0 ? x >= -b / a : b > 0; }

// The result may leave 0..1, or be NaN for a negative base with a fractional power; IccCurveEval
// clamps it afterwards. For type 3 with c = 1/12.92 and d = 0.04045, x = 0.02 takes the straight
// part and gives about 0.00155.
double EvalParametric(const TIccCurve& c, double x) {
    switch (c.functionType) {
        case 1:
            return AtOrAboveRoot(x, c.a, c.b) ? Power(c.a * x + c.b, c.g) : 0;
        case 2:
            return AtOrAboveRoot(x, c.a, c.b) ? Power(c.a * x + c.b, c.g) + c.c : c.c;
        case 3:
            return x >= c.d ? Power(c.a * x + c.b, c.g) : c.c * x;
        case 4:
            return x >= c.d ? Power(c.a * x + c.b, c.g) + c.e : c.c * x + c.f;
        default:
            return Power(x, c.g);
    }
}

// LabF and LabG are inverses. Both change from cube to straight line at the same point, where the
// two pieces meet, so a round trip has no jump near black.
double LabF(double t) { return t > kLabEpsilonF ? t * t * t : (t - 4.0 / 29.0) * kLabSlope; }
double LabG(double t) { return t > kLabEpsilonT ? std::cbrt(t) : t / kLabSlope + 4.0 / 29.0; }

double LabScale(const TIccProfile& p) { return p.hasLut && p.lutSixteenBit ? kLegacyLab16 : 1.0; }

// Undoes the table's 0..1 encoding, then converts Lab to XYZ if needed. For a 16-bit LUT, L*
// stored as 0xFF00 and a*, b* as 0x8000 decode to 100, 0, 0, so fx = fy = fz = 1 and the result is
// the Lab white.
Vec3 DecodePCS(const TIccProfile& p, const Vec3& v) {
    if (!p.pcsLab) return {v[0] * kXYZEncoding, v[1] * kXYZEncoding, v[2] * kXYZEncoding};
    double k = LabScale(p);
    double l = v[0] * k * 100, a = v[1] * k * 255 - 128, b = v[2] * k * 255 - 128;
    double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    return {LabF(fx) * kLabWhiteX, LabF(fy), LabF(fz) * kLabWhiteZ};
}

// Must mirror DecodePCS, including LabScale. Results can fall outside 0..1; IccXYZToCMYK clamps
// them after its optional matrix.
Vec3 EncodePCS(const TIccProfile& p, double x, double y, double z) {
    if (!p.pcsLab) return {x / kXYZEncoding, y / kXYZEncoding, z / kXYZEncoding};
    double fx = LabG(x / kLabWhiteX), fy = LabG(y), fz = LabG(z / kLabWhiteZ), k = LabScale(p);
    return {(116 * fy - 16) / 100 / k, (500 * (fx - fy) + 128) / 255 / k, (200 * (fy - fz) + 128) / 255 / k};
}

// Device components, padded with zeros to `count`.
std::array<double, kMaxGridInputs> DeviceInputs(std::span<const double> device, size_t count) {
    std::array<double, kMaxGridInputs> in{};
    for (size_t i = 0; i < count && i < in.size() && i < device.size(); ++i) in[i] = device[i];
    return in;
}

// A missing curve set acts as the identity but still clamps, so the next stage gets 0..1 on either
// path.
Vec3 CurvesOrClamp(const std::vector<TIccCurve>& curves, const Vec3& v) {
    if (curves.size() != 3) return {Clamp01(v[0]), Clamp01(v[1]), Clamp01(v[2])};
    return {IccCurveEval(curves[0], v[0]), IccCurveEval(curves[1], v[1]), IccCurveEval(curves[2], v[2])};
}

// Runs the stages in the order A curves, grid, M curves, matrix, B curves, skipping absent ones.
// The result is still PCS-encoded, so the caller must pass it to DecodePCS.
Vec3 AToBToPCS(const TIccProfile& p, std::span<const double> device) {
    size_t inputs = static_cast<size_t>(p.aToBInputs);
    if (inputs < 1 || inputs > kMaxGridInputs) return {};
    std::array<double, kMaxGridInputs> in = DeviceInputs(device, inputs);
    if (p.aCurves.size() == inputs)
        for (size_t i = 0; i < inputs; ++i) in[i] = IccCurveEval(p.aCurves[i], in[i]);
    // Without a grid the device values themselves continue down the pipeline; with one, ClutInterp
    // overwrites v.
    Vec3 v = {in[0], in[1], in[2]};
    if (p.hasAToBGrid) ClutInterp(std::span(in.data(), inputs), p.aToBGridPoints, 3, p.aToBGrid, v);
    if (p.mCurves.size() == 3) v = CurvesOrClamp(p.mCurves, v);
    if (p.hasMatrix) {
        const double* m = p.aToBMatrix;
        // Elements 9 to 11 are offsets added after the product. The sum may leave 0..1, which the
        // closing B stage clamps.
        v = {m[0] * v[0] + m[1] * v[1] + m[2] * v[2] + m[9], m[3] * v[0] + m[4] * v[1] + m[5] * v[2] + m[10],
             m[6] * v[0] + m[7] * v[1] + m[8] * v[2] + m[11]};
    }
    return CurvesOrClamp(p.bCurves, v);
}

// Input tables, grid and output tables of an 8/16-bit LUT; writes min(outputs, out.size()) values.
void RunLut(const TIccProfile& p, std::span<const double> values, std::span<double> out) {
    size_t inputs = static_cast<size_t>(p.lutInputs), outputs = static_cast<size_t>(p.lutOutputs);
    // On a mismatch `out` is left as it was, so callers pass in a zeroed buffer.
    if (inputs < 1 || inputs > kMaxGridInputs || outputs < 1 || p.lutInputTables.size() != inputs ||
        p.lutOutputTables.size() != outputs)
        return;
    std::array<double, kMaxGridInputs> in = DeviceInputs(values, inputs);
    for (size_t i = 0; i < inputs; ++i) in[i] = InterpTable(p.lutInputTables[i], in[i]);
    std::array<int32_t, kMaxGridInputs> points;
    // This LUT type has one grid size for every axis, while ClutInterp expects one per input.
    points.fill(p.lutGridPoints);
    // Holds every output even if `out` is shorter, because each output table is matched to its
    // node value by index.
    std::vector<double> node(outputs);
    ClutInterp(std::span(in.data(), inputs), std::span(points.data(), inputs), p.lutOutputs, p.lutGrid, node);
    for (size_t i = 0; i < outputs && i < out.size(); ++i)
        out[i] = InterpTable(p.lutOutputTables[i], node[i]);
}

Vec3 DeviceToXYZ(const TIccProfile& p, std::span<const double> device) {
    if (p.hasAToB) return DecodePCS(p, AToBToPCS(p, device));
    if (p.hasLut) {
        // Fewer than three outputs cannot form a PCS triple.
        if (p.lutOutputs < 3) return {};
        Vec3 v{};
        RunLut(p, device, v);
        return DecodePCS(p, v);
    }
    std::array<double, 3> in = {};
    for (size_t i = 0; i < 3 && i < device.size(); ++i) in[i] = device[i];
    if (p.isRGB) {
        Vec3 linear = {IccCurveEval(p.trc[0], in[0]), IccCurveEval(p.trc[1], in[1]),
                       IccCurveEval(p.trc[2], in[2])};
        // The matrix columns are colorants already in real XYZ, so DecodePCS must not be applied
        // here.
        return Mul(std::to_array(p.matrix), linear);
    }
    if (p.isGray) {
        double k = IccCurveEval(p.trc[0], in[0]);
        // A gray value moves along the line from zero to the media white.
        return {p.white[0] * k, p.white[1] * k, p.white[2] * k};
    }
    return {};
}

}  // namespace

// Clamping on entry keeps table positions in range; clamping on exit catches overshoot and NaN.
// Kinds other than 1 to 3 return x. A gamma of 2.2 turns 0.5 into about 0.218.
double IccCurveEval(const TIccCurve& curve, double x) {
    x = Clamp01(x);
    double r = x;
    switch (curve.kind) {
        case 1:
            r = Power(x, curve.gamma);
            break;
        case 2:
            r = InterpTable(curve.table, x);
            break;
        case 3:
            r = EvalParametric(curve, x);
            break;
        default:
            break;
    }
    return Clamp01(r);
}

void ClutInterp(std::span<const double> in, std::span<const int32_t> gridPoints, int32_t outputs,
                std::span<const double> grid, std::span<double> out) {
    // Clearing first means each early return leaves zeros.
    std::fill(out.begin(), out.end(), 0.0);
    size_t inputs = in.size();
    if (inputs < 1 || inputs > kMaxGridInputs || gridPoints.size() != inputs || outputs < 1) return;
    // The grid must be exactly as large as its description says.
    std::optional<uint64_t> expected = TryCast<uint64_t>(outputs);
    for (int32_t points : gridPoints) {
        if (points < 2) return;
        if (expected) expected = TryMul<uint64_t>(*expected, points);
    }
    // The node arithmetic below relies on this equality to stay inside the grid. Three inputs of
    // 17 points with 3 outputs need exactly 17^3 * 3 = 14739 values.
    if (!expected || *expected != grid.size()) return;

    std::array<size_t, kMaxGridInputs> cell{};
    std::array<double, kMaxGridInputs> frac{};
    for (size_t i = 0; i < inputs; ++i) {
        double p = Clamp01(in[i]) * (gridPoints[i] - 1);
        size_t index = static_cast<size_t>(p);
        // An input of 1.0 lands on the last point, which has no upper neighbour. Stepping back a
        // cell gives, for 17 points, index 15 with fraction 1, which is the same place.
        if (index > static_cast<size_t>(gridPoints[i] - 2)) index = static_cast<size_t>(gridPoints[i] - 2);
        cell[i] = index;
        frac[i] = p - static_cast<double>(index);
    }
    size_t outCount = std::min(out.size(), static_cast<size_t>(outputs));
    // Each bit of `corner` chooses the lower or upper neighbour for one input, the first input
    // using the highest bit. The weights add up to 1: with fractions 0.25 and 0.5, corner 0b10
    // weighs 0.25 * 0.5 = 0.125.
    for (uint32_t corner = 0; corner < (1u << inputs); ++corner) {
        double weight = 1;
        size_t node = 0;
        for (size_t i = 0; i < inputs; ++i) {
            bool upper = corner >> (inputs - 1 - i) & 1;
            weight *= upper ? frac[i] : 1 - frac[i];
            // Builds the index with the first input most significant: in a 3 by 4 grid, cell (1,
            // 2) is node 1 * 4 + 2 = 6.
            node = node * static_cast<size_t>(gridPoints[i]) + cell[i] + (upper ? 1 : 0);
        }
        if (weight == 0) continue;
        const double* values = grid.data() + node * static_cast<size_t>(outputs);
        for (size_t o = 0; o < outCount; ++o) out[o] += weight * values[o];
    }
}

void IccDeviceToXYZ(const TIccProfile& profile, std::span<const double> device, double& x, double& y,
                    double& z) {
    x = y = z = 0;
    if (!profile.valid) return;
    Vec3 xyz = DeviceToXYZ(profile, device);
    // Absolute intent scales each axis by media white over D50 white. D50 has Y = 1, so Y needs no
    // divisor; a white X of 0.9 gives a factor of about 0.933.
    if (profile.absolute) {
        if (profile.white[0] > 0) xyz[0] *= profile.white[0] / 0.9642;
        xyz[1] *= profile.white[1];
        if (profile.white[2] > 0) xyz[2] *= profile.white[2] / 0.8249;
    }
    x = xyz[0], y = xyz[1], z = xyz[2];
}

void IccDeviceToSRGB(const TIccProfile& profile, std::span<const double> device, double& r, double& g,
                     double& b) {
    r = g = b = 0;
    if (!profile.valid) return;
    Vec3 xyz{};
    IccDeviceToXYZ(profile, device, xyz[0], xyz[1], xyz[2]);
    Vec3 rgb = Mul(kXYZToLinearSRGB, Mul(kBradfordD50ToD65, xyz));
    for (double& v : rgb) {
        // Out-of-gamut colours are cut per channel, before the transfer curve is applied.
        v = Clamp01(v);
        v = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    }
    r = rgb[0], g = rgb[1], b = rgb[2];
}

void SRGBToXYZ(double r, double g, double b, double& x, double& y, double& z) {
    Vec3 rgb = {r, g, b};
    for (double& v : rgb) {
        v = Clamp01(v);
        // Inverse of the encoding in IccDeviceToSRGB; the break points agree, since 0.04045 /
        // 12.92 is about 0.0031308.
        v = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    Vec3 xyz = Mul(kBradfordD65ToD50, Mul(kLinearSRGBToXYZ, rgb));
    x = xyz[0], y = xyz[1], z = xyz[2];
}

bool IccXYZToCMYK(const TIccProfile& profile, double x, double y, double z, double& c, double& m, double& ye,
                  double& k) {
    c = m = ye = k = 0;
    // The fixed shape matches the three PCS values passed in and the four inks read out.
    if (!profile.valid || !profile.hasLut || profile.lutInputs != 3 || profile.lutOutputs != 4) return false;
    Vec3 pcs = EncodePCS(profile, x, y, z);
    // The element's matrix belongs to the transform when the table reads XYZ.
    if (!profile.pcsLab) pcs = Mul(std::to_array(profile.lutMatrix), pcs);
    for (double& v : pcs) v = Clamp01(v);
    std::array<double, 4> cmyk{};
    RunLut(profile, pcs, cmyk);
    c = cmyk[0], m = cmyk[1], ye = cmyk[2], k = cmyk[3];
    return true;
}

bool IccSRGBToCMYK(const TIccProfile& profile, double r, double g, double b, double& c, double& m, double& ye,
                   double& k) {
    double x = 0, y = 0, z = 0;
    SRGBToXYZ(r, g, b, x, y, z);
    return IccXYZToCMYK(profile, x, y, z, c, m, ye, k);
}

}  // namespace zorva
