/*
 * Checks ICC profile parsing and the colour conversions built on it, with inputs from two sources.
 * The first half encodes tag bodies as big-endian byte strings, has ProfileBuilder lay them out as
 * a complete profile, and passes the bytes to the parser, so that each expected number can be
 * worked out by hand. The second half loads profiles from a system directory and compares the
 * conversions with figures recorded from another colour engine. In both halves a parsed
 * TIccProfile is handed to a conversion that writes its results through reference arguments. The
 * tests share constants and helpers but no mutable state, so their order does not matter.
 */
#include "foundation/icc_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace zorva {
namespace {

// ---- Building small profiles byte by byte -------------------------------

std::string BE32(uint32_t v) {
    // The most significant byte goes first. The braces select the string's initializer-list
    // constructor, so the result is four bytes long even when some are zero: 0x00010000 becomes 00
    // 01 00 00.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}
std::string BE16(uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string S15(double v) {
    // Signed 16.16 fixed point. Going through int32_t before uint32_t keeps the two's complement
    // pattern of negative values: -0.5 becomes -32768 and then 0xFFFF8000. Rounding costs up to
    // half of 1/65536, so 0.9 is stored as 58982/65536, about 0.89999, which is why several checks
    // below allow 1e-4.
    return BE32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536))));
}

// The body is 20 bytes: the type signature, four zero bytes and three fixed-point numbers.
std::string XYZTag(double x, double y, double z) { return "XYZ " + BE32(0) + S15(x) + S15(y) + S15(z); }
std::string CurvTag(const std::vector<uint16_t>& entries) {
    // The count field follows the vector, and its value changes how the entries are read. No
    // entries means identity, one entry is a gamma with 8 fractional bits (0x0200 is 2.0), and two
    // or more are samples from 0 to 65535.
    std::string s = "curv" + BE32(0) + BE32(static_cast<uint32_t>(entries.size()));
    for (uint16_t e : entries) s += BE16(e);
    return s;
}
std::string ParaTag(uint16_t type, const std::vector<double>& params) {
    // The parameter count is not matched against the function type, which lets a test build a
    // curve that ends too early.
    std::string s = "para" + BE32(0) + BE16(type) + BE16(0);
    for (double p : params) s += S15(p);
    return s;
}
// An 8-bit LUT with identity input/output tables and the given grid bytes.
std::string Mft1Tag(int inputs, int outputs, int grid, const std::string& gridBytes) {
    // The grid bytes are appended as given, so the caller has to supply grid^inputs * outputs of
    // them. One input, three outputs and two grid points need 2 * 3 = 6 bytes.
    std::string s = "mft1" + BE32(0) + std::string{char(inputs), char(outputs), char(grid), 0};
    // Indices 0, 4 and 8 are the diagonal of the 3x3 matrix, so this writes the identity.
    for (int i = 0; i < 9; ++i) s += S15(i % 4 == 0 ? 1 : 0);
    std::string ramp;
    // Entry i holds i, so the table returns its input unchanged. One copy is needed for each input
    // channel before the grid and one for each output channel after it.
    for (int i = 0; i < 256; ++i) ramp += static_cast<char>(i);
    for (int i = 0; i < inputs; ++i) s += ramp;
    s += gridBytes;
    for (int i = 0; i < outputs; ++i) s += ramp;
    return s;
}

// Collects tags in call order and lays them out as a 128-byte header, a tag count, one 12-byte
// table entry per tag and then the tag bodies. Both space and pcs must be exactly four characters,
// padded with blanks, because a different length would shift everything behind them in the header.
struct ProfileBuilder {
    std::string space = "GRAY";
    std::string pcs = "XYZ ";
    std::vector<std::pair<std::string, std::string>> tags;

    // Returns the builder so that calls can be chained. The signature must be four characters,
    // since Build counts 12 bytes for each table entry. Repeated signatures are kept as separate
    // entries.
    ProfileBuilder& Tag(const std::string& sig, const std::string& data) {
        tags.emplace_back(sig, data);
        return *this;
    }
    std::string Build() const {
        std::string header(128, '\0');
        header.replace(16, 4, space);
        header.replace(20, 4, pcs);
        std::string table = BE32(static_cast<uint32_t>(tags.size()));
        std::string data;
        // Offsets in the tag table count from the start of the profile, so the position of the
        // first body must be known before the table is written. With one tag it is 128 + 4 + 12 =
        // 144.
        size_t base = 128 + 4 + 12 * tags.size();
        for (const auto& [sig, body] : tags) {
            while (data.size() % 4) data += '\0';
            // The padding comes before the offset is taken, so the entry points at the body and
            // not at the filler. As base is itself a multiple of 4, each body starts on a 4-byte
            // boundary. The recorded size leaves the padding out.
            table += sig + BE32(static_cast<uint32_t>(base + data.size())) +
                     BE32(static_cast<uint32_t>(body.size()));
            data += body;
        }
        std::string out = header + table + data;
        // The total size goes into the first four bytes last, once everything has been joined. The
        // pointer forms of the parser depend on this field.
        out.replace(0, 4, BE32(static_cast<uint32_t>(out.size())));
        return out;
    }
};

// A gray profile with a white point of (0.9, 1.0, 0.8). An empty argument leaves the kTRC tag out
// altogether. Because the white Y is 1.0, the Y result equals the curve's output and can be
// compared directly.
std::string GrayWithWhite(const std::string& ktrc = {}) {
    ProfileBuilder b;
    b.Tag("wtpt", XYZTag(0.9, 1.0, 0.8));
    if (!ktrc.empty()) b.Tag("kTRC", ktrc);
    return b.Build();
}

// Fills a curve directly, without going through the parser. For kind 1 the first parameter is the
// gamma; for kind 3 it is the function type, followed by g, a, b, c, d, e and f in that order.
// Kinds 1 and 3 need at least one parameter, or at() throws.
TIccCurve Curve(int kind, std::vector<double> params, std::vector<double> table = {}) {
    TIccCurve c;
    c.kind = kind;
    c.table = std::move(table);
    if (kind == 1) c.gamma = params.at(0);
    if (kind == 3) {
        c.functionType = static_cast<int32_t>(params.at(0));
        double* slots[] = {&c.g, &c.a, &c.b, &c.c, &c.d, &c.e, &c.f};
        // A shorter list leaves the remaining coefficients at their defaults. At most seven values
        // may follow the type, as slots has seven entries.
        for (size_t i = 1; i < params.size(); ++i) *slots[i - 1] = params[i];
    }
    return c;
}

// Returns all three of X, Y and Z, so callers pick index 1 for Y. The input array holds a single
// value, which limits this helper to one-channel profiles.
std::vector<double> Y(const std::string& profile, double gray, int intent = 0) {
    double x = 0, y = 0, z = 0;
    double in[] = {gray};
    IccDeviceToXYZ(IccParseIntent(profile, intent), in, x, y, z);
    return {x, y, z};
}

// ---- Curves ----------------------------------------------------------------

TEST(IccCurve, EvaluatesEachCurveKind) {
    // Type 3 with the sRGB decoding parameters.
    TIccCurve srgb = Curve(3, {3, 2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045});
    // Sample positions are spread evenly over 0..1. With {0, 0.2, 1}, x = 0.75 lands at 0.75 * 2 =
    // 1.5, halfway between 0.2 and 1, which gives 0.6. In the type 1 row the base 0.25 - 0.5 is
    // negative, so the result is 0 instead of a power of a negative number.
    struct Case {
        const char* what;
        TIccCurve curve;
        double x, expected;
    } cases[] = {
        {"identity", Curve(0, {}), 0.3, 0.3},
        {"identity clamps", Curve(0, {}), -2, 0},
        {"gamma u8Fixed8 0x0233", Curve(1, {0x0233 / 256.0}), 0.5, std::pow(0.5, 2.19921875)},
        {"gamma 0 of 0 is 1", Curve(1, {0}), 0, 1},
        {"two samples are linear", Curve(2, {}, {0, 1}), 0.25, 0.25},
        {"x above 1 clamps first", Curve(2, {}, {0, 1}), 1.5, 1},
        {"one sample", Curve(2, {}, {0.7}), 0.1, 0.7},
        {"empty table is identity", Curve(2, {}, {}), 0.4, 0.4},
        {"interpolates samples", Curve(2, {}, {0, 0.2, 1}), 0.75, 0.6},
        {"type 3 below d is c*x", srgb, 0.04, 0.04 / 12.92},
        {"type 3 above d", srgb, 0.5, std::pow((0.5 + 0.055) / 1.055, 2.4)},
        {"type 1 below root", Curve(3, {1, 2, 1, -0.5}), 0.25, 0},
        {"type 2 offset", Curve(3, {2, 1, 1, 0, 0.25}), 0.5, 0.75},
        {"type 4 below d", Curve(3, {4, 1, 1, 0, 0.5, 0.3, 0, 0.1}), 0.2, 0.5 * 0.2 + 0.1},
        {"other type is x^g", Curve(3, {9, 2}), 0.5, 0.25},
        {"negative result clamps", Curve(3, {2, 1, 1, 0, -0.5}), 0.2, 0},
    };
    // The curves were filled with doubles and carry no fixed-point rounding, so the tolerance can
    // be as tight as 1e-9.
    for (const Case& c : cases) EXPECT_NEAR(IccCurveEval(c.curve, c.x), c.expected, 1e-9) << c.what;
}

// ---- Synthetic profiles -------------------------------------------------------

TEST(IccParse, GrayProfilesFollowTheirCurveAndWhite) {
    // Without kTRC the gray value scales the media white point.
    std::vector<double> linear = Y(GrayWithWhite(), 0.5);
    EXPECT_NEAR(linear[0], 0.45, 1e-4);
    EXPECT_NEAR(linear[1], 0.5, 1e-4);
    EXPECT_NEAR(linear[2], 0.4, 1e-4);
    EXPECT_EQ(IccParse(GrayWithWhite()).valid, 1);

    // A single entry of 0x0233 is the gamma 563/256 = 2.19921875. That value and the white Y of
    // 1.0 are both exact in fixed point, hence the tight tolerance.
    EXPECT_NEAR(Y(GrayWithWhite(CurvTag({0x0233})), 0.5)[1], std::pow(0.5, 2.19921875), 1e-9);
    EXPECT_NEAR(Y(GrayWithWhite(ParaTag(0, {2.0})), 0.5)[1], 0.25, 1e-9);
    // A sampled curve that claims far more entries than the data holds keeps those present.
    std::string huge = GrayWithWhite("curv" + BE32(0) + BE32(0xFFFFFFFF) + BE16(0) + BE16(0xFFFF));
    // The two entries present, 0 and 0xFFFF, form a straight line, so 0.5 maps to itself.
    EXPECT_NEAR(Y(huge, 0.5)[1], 0.5, 1e-9);
    // A parametric curve whose parameters run past the end is the identity.
    std::string cut = GrayWithWhite(ParaTag(4, {2.0}));
    // Type 4 takes seven parameters and only one is there. Had the gamma of 2 been used on its
    // own, the result would be 0.09 and not 0.3.
    EXPECT_NEAR(Y(cut, 0.3)[1], 0.3, 1e-9);
}

// An input that is rejected must still give a profile object that can be passed on: valid is 0 and
// converting with it yields black. The 131-byte case is one byte short of the header plus the tag
// count.
TEST(IccParse, RejectsWhatItCannotUse) {
    std::string gray = GrayWithWhite();
    ProfileBuilder noGreen;
    noGreen.space = "RGB ";
    noGreen.Tag("rXYZ", XYZTag(0.4, 0.2, 0.0)).Tag("bXYZ", XYZTag(0.1, 0.1, 0.7));
    ProfileBuilder lab;
    lab.space = "Lab ";
    ProfileBuilder cmykWithoutTable;
    cmykWithoutTable.space = "CMYK";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"131 bytes", gray.substr(0, 131)},
        {"empty", ""},
        {"RGB without gXYZ", noGreen.Build()},
        {"unsupported data space", lab.Build()},
        {"CMYK without a table", cmykWithoutTable.Build()},
    };
    for (const Case& c : cases) {
        TIccProfile p = IccParse(c.bytes);
        EXPECT_EQ(p.valid, 0) << c.what;
        // The outputs start at 1 so that a conversion that left them untouched would be noticed.
        // Four inputs are enough for each of the colour spaces tried here.
        double x = 1, y = 1, z = 1, in[] = {1, 1, 1, 1};
        IccDeviceToXYZ(p, in, x, y, z);
        EXPECT_EQ(x + y + z, 0) << c.what;
    }
}

TEST(IccParse, MatrixProfileUsesIdentityForMissingCurve) {
    ProfileBuilder b;
    b.space = "RGB ";
    b.Tag("rXYZ", XYZTag(0.4, 0.2, 0.02))
        .Tag("gXYZ", XYZTag(0.3, 0.7, 0.1))
        .Tag("bXYZ", XYZTag(0.15, 0.06, 0.7));
    // Red and blue get a gamma of 2.0 and gTRC is left out on purpose.
    b.Tag("rTRC", CurvTag({0x0200})).Tag("bTRC", CurvTag({0x0200}));
    TIccProfile p = IccParse(b.Build());
    ASSERT_EQ(p.valid, 1);
    double x, y, z, in[] = {0.5, 0.5, 0.5};
    IccDeviceToXYZ(p, in, x, y, z);
    // Red and blue turn 0.5 into 0.25 while green stays at 0.5, so Y is 0.05 + 0.35 + 0.015 =
    // 0.415. If green had picked up a neighbour's gamma, Y would be 0.24.
    EXPECT_NEAR(y, 0.2 * 0.25 + 0.7 * 0.5 + 0.06 * 0.25, 1e-4);
}

TEST(IccParse, IntentSelectsTableAndAbsoluteScalesByWhite) {
    // Gray LUTs to XYZ: A2B0 maps white to grid bytes 64, A2B1 to 128.
    auto lut = [](int v) { return Mft1Tag(1, 3, 2, std::string(3, '\0') + std::string(3, char(v))); };
    ProfileBuilder b;
    // Each table has two nodes of three bytes, all zero for gray 0 and all v for gray 1. The
    // differing values 64 and 128 show which table was used.
    b.Tag("wtpt", XYZTag(0.95, 0.98, 0.82)).Tag("A2B0", lut(64)).Tag("A2B1", lut(128));
    std::string profile = b.Build();
    // XYZ values in a table are encoded with 1.0 at 0x8000, so full scale 0xFFFF stands for about
    // 1.99997. Grid byte 64 therefore decodes to 64/255 * 1.99997, about 0.502, and 128 to about
    // 1.004.
    const double e = 65535.0 / 32768.0;
    EXPECT_NEAR(Y(profile, 1, 0)[1], 64 / 255.0 * e, 1e-4);
    EXPECT_NEAR(Y(profile, 1, 2)[1], 64 / 255.0 * e, 1e-4);  // no A2B2: falls back to A2B0
    EXPECT_NEAR(Y(profile, 1, 1)[1], 128 / 255.0 * e, 1e-4);
    // Intent 3 is absolute: it reads the same table as intent 1 and then multiplies by the media
    // white over the D50 white (0.9642, 1, 0.8249). X becomes 1.0039 * 0.95 / 0.9642, about 0.989.
    std::vector<double> abs = Y(profile, 1, 3);
    EXPECT_NEAR(abs[0], 128 / 255.0 * e * 0.95 / 0.9642, 1e-4);
    EXPECT_NEAR(abs[1], 128 / 255.0 * e * 0.98, 1e-4);
    EXPECT_NEAR(abs[2], 128 / 255.0 * e * 0.82 / 0.8249, 1e-4);
    // A device-direction profile cannot convert to CMYK.
    double c, m, y, k;
    EXPECT_FALSE(IccXYZToCMYK(IccParse(profile), 0.5, 0.5, 0.5, c, m, y, k));
}

TEST(IccParse, AToBTableRunsCurvesGridMatrixAndCurves) {
    // Gray input, 2-point 16-bit grid from 0 to 0x8000 on every channel, a
    // matrix that halves and offsets, identity B curves.
    std::string grid = std::string{2} + std::string(15, '\0') + std::string{2, 0, 0, 0};
    // One group of three 16-bit values per node, for gray 0 and then for gray 1. The grid header
    // before them is 20 bytes: 16 for the points per input, of which the first is used here, then
    // the precision of 2 bytes per value and three filler bytes.
    grid += BE16(0) + BE16(0) + BE16(0) + BE16(0x8000) + BE16(0x8000) + BE16(0x8000);
    std::string matrix;
    // The nine matrix factors come row by row, followed by the three offsets, 12 * 4 = 48 bytes in
    // all.
    for (double v : {0.5, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0, 0.5, 0.1, 0.1, 0.1}) matrix += S15(v);
    std::string bCurves = CurvTag({}) + CurvTag({}) + CurvTag({});
    std::string aCurve = CurvTag({0x0200});
    // These offsets count from the start of the tag and must match the order in which the parts
    // are joined below: B curves at 32 (3 * 12 bytes), matrix at 68 (48 bytes), grid at 116 (20 +
    // 12 bytes), A curve at 148. The zero written between the matrix and grid offsets says that
    // there are no M curves. Changing the size of one part moves all those behind it.
    const uint32_t kB = 32, kMatrix = kB + 36, kGrid = kMatrix + 48, kA = kGrid + 32;
    std::string mab = "mAB " + BE32(0) + std::string{1, 3, 0, 0} + BE32(kB) + BE32(kMatrix) + BE32(0) +
                      BE32(kGrid) + BE32(kA) + bCurves + matrix + grid + aCurve;
    ProfileBuilder b;
    b.Tag("A2B0", mab);
    TIccProfile p = IccParse(b.Build());
    ASSERT_EQ(p.valid, 1);
    EXPECT_TRUE(p.hasAToB);
    // 0.5 -> A curve 0.25 -> grid 0.25 * 0x8000/65535 -> matrix and offset -> XYZ decoding.
    double x, y, z, in[] = {0.5};
    IccDeviceToXYZ(p, in, x, y, z);
    // The node value is about 0.125, so Y is (0.0625 + 0.1) * 2, about 0.325. Skipping the A curve
    // would put 0.25 here instead.
    double node = 0.25 * 0x8000 / 65535.0;
    EXPECT_NEAR(y, (node * 0.5 + 0.1) * 65535.0 / 32768.0, 1e-4);

    // A grid of precision 3 is unusable; a gray profile then falls back to its curve.
    std::string broken = mab;
    // The precision byte sits right after the 16 grid-point bytes.
    broken[kGrid + 16] = 3;
    ProfileBuilder fallback;
    fallback.Tag("A2B0", broken).Tag("kTRC", CurvTag({0x0100}));
    TIccProfile q = IccParse(fallback.Build());
    EXPECT_EQ(q.valid, 1);
    EXPECT_FALSE(q.hasAToB);
}

TEST(IccParse, OverflowingLutSizeIsRejected) {
    // 8 inputs, 128 grid points and 128 outputs: 128^8 * 128 * 2 bytes wraps
    // to 0 in 64 bits, so an unchecked size would claim 544 bytes suffice.
    std::string mft2 = "mft2" + BE32(0) + std::string{8, char(128), char(128), 0};
    for (int i = 0; i < 9; ++i) mft2 += S15(0);
    // Two entries per table make 8 * 2 * 2 = 32 input bytes and 128 * 2 * 2 = 512 output bytes,
    // the 544 mentioned above. The 600 bytes supplied exceed that, so a wrapped size would pass a
    // plain length comparison.
    mft2 += BE16(2) + BE16(2) + std::string(600, '\x7F');
    ProfileBuilder b;
    b.space = "CMYK";
    // The same body goes under both signatures so that the forward and the inverse parser each
    // meet the oversized table.
    b.Tag("A2B0", mft2).Tag("B2A0", mft2);
    std::string profile = b.Build();
    EXPECT_EQ(IccParse(profile).valid, 0);
    EXPECT_EQ(IccParseInverse(profile, 0).valid, 0);
}

TEST(IccParse, PointerFormsTrustOnlyAPlausibleHeaderSize) {
    std::string gray = GrayWithWhite();
    // Without a length argument the parser has to take the size from the header, here 144 + 20 =
    // 164 bytes.
    EXPECT_EQ(IccParsePtr(gray.data()).valid, 1);
    EXPECT_EQ(IccParsePtr(gray.data(), gray.size()).valid, 1);
    EXPECT_EQ(IccParsePtr(nullptr).valid, 0);
    // The header says 100 bytes: nothing further is read.
    std::string small = BE32(100);
    // The buffer really holds just the size field, so reading on to the tag count would leave it.
    // The stated 100 bytes are too few for a header and tag count, which take 132.
    EXPECT_EQ(IccParsePtr(small.data()).valid, 0);
    // The header claims more than the caller holds.
    EXPECT_EQ(IccParsePtr(gray.data(), gray.size() - 1).valid, 0);
    std::string large = gray;
    // One byte over 64 MiB. The buffer is still 164 bytes long, so the size has to be refused
    // before it is used to read data.
    large.replace(0, 4, BE32(64u * 1024 * 1024 + 1));
    EXPECT_EQ(IccParsePtr(large.data()).valid, 0);
}

TEST(IccConvert, SRGBToXYZMatchesPublishedD50Primaries) {
    // D50 XYZ of the sRGB primaries and white (published D50-adapted values).
    struct Case {
        double r, g, b, x, y, z;
    } cases[] = {
        {1, 1, 1, 0.9642, 1.0, 0.8249},
        {1, 0, 0, 0.4360, 0.2225, 0.0139},
        {0, 1, 0, 0.3851, 0.7169, 0.0971},
        {0, 0, 1, 0.1431, 0.0606, 0.7139},
    };
    // The rows can be checked against each other: the primaries add up to white, for instance X is
    // 0.4360 + 0.3851 + 0.1431 = 0.9642.
    for (const Case& c : cases) {
        double x, y, z;
        SRGBToXYZ(c.r, c.g, c.b, x, y, z);
        EXPECT_NEAR(x, c.x, 5e-4);
        EXPECT_NEAR(y, c.y, 5e-4);
        EXPECT_NEAR(z, c.z, 5e-4);
    }
}

// ---- Installed profiles against an independent engine ----------------------------

const char* const kIccDir = "/usr/share/color/icc/";

// A file that cannot be opened gives an empty string and no error, so the tests call HaveProfile
// first. Binary mode keeps the bytes unchanged.
std::string LoadProfile(const std::string& name) {
    std::ifstream in(kIccDir + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct DeviceCase {
    const char* profile;
    std::vector<double> device;  // 0..1
    double x, y, z;              // expected XYZ, 0..1
};

// Expected values from: transicc -c0 -t1 -n -i <profile> -o '*XYZ' (XYZ / 100;
// device values fed as 0..255 for RGB and gray, 0..100 for CMYK).
const DeviceCase kToXYZ[] = {
    {"sRGB.icc", {1, 1, 1}, 0.964203, 1.000015, 0.824890},
    {"sRGB.icc", {1, 0, 0}, 0.435852, 0.222382, 0.013916},
    {"sRGB.icc", {0, 1, 0}, 0.385330, 0.717041, 0.097137},
    {"sRGB.icc", {0, 0, 1}, 0.143021, 0.060593, 0.713837},
    {"sRGB.icc", {128 / 255.0, 128 / 255.0, 128 / 255.0}, 0.208127, 0.215857, 0.178056},
    {"sRGB.icc", {200 / 255.0, 100 / 255.0, 50 / 255.0}, 0.305404, 0.221755, 0.043182},
    {"sRGB.icc", {10 / 255.0, 20 / 255.0, 30 / 255.0}, 0.005879, 0.006484, 0.009992},
    {"Gray.icc", {1}, 0.964200, 1.000000, 0.824900},
    {"Gray.icc", {128 / 255.0}, 0.483991, 0.501961, 0.414067},
    {"Gray.icc", {64 / 255.0}, 0.241995, 0.250980, 0.207034},
    {"Gray.icc", {0}, 0, 0, 0},
    {"ghostscript/default_cmyk.icc", {0, 0, 0, 0}, 0.964200, 1.000000, 0.824900},
    {"ghostscript/default_cmyk.icc", {1, 0, 0, 0}, 0.211943, 0.323250, 0.659196},
    {"ghostscript/default_cmyk.icc", {0, 1, 0, 0}, 0.415507, 0.219310, 0.212075},
    {"ghostscript/default_cmyk.icc", {0, 0, 1, 0}, 0.813704, 0.878107, 0.106767},
    {"ghostscript/default_cmyk.icc", {0, 0, 0, 1}, 0.035530, 0.036143, 0.029735},
    {"ghostscript/default_cmyk.icc", {0.2, 0.4, 0.6, 0.1}, 0.356239, 0.331549, 0.148729},
    {"ghostscript/default_cmyk.icc", {0.5, 0.5, 0.5, 0.5}, 0.092844, 0.093208, 0.071172},
    {"ghostscript/ps_cmyk.icc", {0, 0, 0, 0}, 0.964203, 0.999969, 0.824890},
    {"ghostscript/ps_cmyk.icc", {1, 0, 0, 0}, 0.354462, 0.688873, 0.805420},
    {"ghostscript/ps_cmyk.icc", {0, 1, 0, 0}, 0.758911, 0.374329, 0.764038},
    {"ghostscript/ps_cmyk.icc", {0, 0, 1, 0}, 0.815002, 0.936768, 0.080322},
    {"ghostscript/ps_cmyk.icc", {0, 0, 0, 1}, 0, 0, 0},
    {"ghostscript/ps_cmyk.icc", {0.2, 0.4, 0.6, 0.1}, 0.574188, 0.549561, 0.267426},
};

// Expected values from: transicc -c0 -t1 -s -n -i <profile> -o '*sRGB' (/ 255).
const DeviceCase kToSRGB[] = {
    {"sRGB.icc", {200 / 255.0, 100 / 255.0, 50 / 255.0}, 199.9687, 100.0017, 50.0042},
    {"sRGB.icc", {10 / 255.0, 20 / 255.0, 30 / 255.0}, 10.0092, 20.0175, 30.0023},
    {"Gray.icc", {128 / 255.0}, 187.8450, 187.8450, 187.8450},
    {"Gray.icc", {64 / 255.0}, 137.2066, 137.2066, 137.2066},
    {"ghostscript/default_cmyk.icc", {0, 0, 0, 0}, 255, 255, 255},
    {"ghostscript/default_cmyk.icc", {1, 0, 0, 0}, 0, 175.9701, 239.5779},
    {"ghostscript/default_cmyk.icc", {0.2, 0.4, 0.6, 0.1}, 188.7458, 146.9598, 110.9440},
    {"ghostscript/default_cmyk.icc", {0.5, 0.5, 0.5, 0.5}, 91.2976, 84.6654, 82.4782},
    {"ghostscript/ps_cmyk.icc", {0.2, 0.4, 0.6, 0.1}, 228.4948, 187.5134, 146.9169},
    {"ghostscript/ps_cmyk.icc", {0, 1, 0, 0}, 255, 0.0778, 255},
};

// Both operands are char pointers, so one must become a std::string before they can be joined.
bool HaveProfile(const char* name) { return std::filesystem::exists(std::string(kIccDir) + name); }

TEST(IccInstalledProfiles, DeviceToXYZMatchesIndependentEngine) {
    for (const DeviceCase& c : kToXYZ) {
        // GTEST_SKIP returns from the whole test, so the rows after the first missing profile are
        // not checked either.
        if (!HaveProfile(c.profile)) GTEST_SKIP() << c.profile << " is not installed";
        // Intent 1 corresponds to the -t1 option with which the expected values were recorded.
        // Another intent could select a different table.
        TIccProfile p = IccParseIntent(LoadProfile(c.profile), 1);
        ASSERT_EQ(p.valid, 1) << c.profile;
        double x, y, z;
        IccDeviceToXYZ(p, c.device, x, y, z);
        EXPECT_NEAR(x, c.x, 0.0025) << c.profile;
        EXPECT_NEAR(y, c.y, 0.0025) << c.profile;
        EXPECT_NEAR(z, c.z, 0.0025) << c.profile;
    }
}

TEST(IccInstalledProfiles, DeviceToSRGBMatchesIndependentEngine) {
    for (const DeviceCase& c : kToSRGB) {
        if (!HaveProfile(c.profile)) GTEST_SKIP() << c.profile << " is not installed";
        TIccProfile p = IccParseIntent(LoadProfile(c.profile), 1);
        double r, g, b;
        IccDeviceToSRGB(p, c.device, r, g, b);
        // The conversion returns 0..1 and the table holds 0..255, so 0.6 is a little over half an
        // 8-bit step. Gray.icc at 128/255 shows the encoding at work: the linear value 0.502
        // becomes 1.055 * 0.502^(1/2.4) - 0.055, about 0.7367, or 187.8.
        EXPECT_NEAR(r * 255, c.x, 0.6) << c.profile;
        EXPECT_NEAR(g * 255, c.y, 0.6) << c.profile;
        EXPECT_NEAR(b * 255, c.z, 0.6) << c.profile;
    }
}

TEST(IccInstalledProfiles, SRGBToCMYKMatchesIndependentEngine) {
    // Expected values from: transicc -c0 -t1 -n -i '*sRGB' -o <profile> (/ 100;
    // sRGB fed as 0..255). Only white and black for ps_cmyk: its 5-point
    // grid makes trilinear and tetrahedral interpolation differ elsewhere;
    // its white needs the table's XYZ matrix.
    struct Case {
        const char* profile;
        double r, g, b, c, m, y, k;
    } cases[] = {
        {"ghostscript/default_cmyk.icc", 1, 1, 1, 0, 0, 0, 0},
        {"ghostscript/default_cmyk.icc", 0, 0, 0, 0.746059, 0.679896, 0.653422, 0.900481},
        {"ghostscript/default_cmyk.icc", 1, 0, 0, 0, 1, 1, 0},
        {"ghostscript/default_cmyk.icc", 0, 1, 0, 0.655451, 0, 1, 0},
        {"ghostscript/default_cmyk.icc", 0, 0, 1, 0.923735, 0.798154, 0, 0},
        {"ghostscript/default_cmyk.icc", 128 / 255.0, 128 / 255.0, 128 / 255.0, 0.525261, 0.451942, 0.452064,
         0.096147},
        {"ghostscript/default_cmyk.icc", 200 / 255.0, 100 / 255.0, 50 / 255.0, 0.165362, 0.748394, 1,
         0.049104},
        {"ghostscript/ps_cmyk.icc", 1, 1, 1, 0, 0, 0, 0},
        {"ghostscript/ps_cmyk.icc", 0, 0, 0, 1, 1, 1, 0},
    };
    // The row is called t because c is the cyan output here.
    for (const Case& t : cases) {
        if (!HaveProfile(t.profile)) GTEST_SKIP() << t.profile << " is not installed";
        // This direction goes from XYZ to ink and needs IccParseInverse; a profile parsed for the
        // device direction makes the conversion return false.
        TIccProfile p = IccParseInverse(LoadProfile(t.profile), 1);
        ASSERT_EQ(p.valid, 1) << t.profile;
        double c, m, y, k;
        // The inks start uninitialised, so the test has to stop if the conversion reports failure.
        ASSERT_TRUE(IccSRGBToCMYK(p, t.r, t.g, t.b, c, m, y, k));
        EXPECT_NEAR(c, t.c, 0.002) << t.profile << " " << t.r << " " << t.g << " " << t.b;
        EXPECT_NEAR(m, t.m, 0.002) << t.profile << " " << t.r << " " << t.g << " " << t.b;
        EXPECT_NEAR(y, t.y, 0.002) << t.profile << " " << t.r << " " << t.g << " " << t.b;
        EXPECT_NEAR(k, t.k, 0.002) << t.profile << " " << t.r << " " << t.g << " " << t.b;
    }
}

}  // namespace
}  // namespace zorva
