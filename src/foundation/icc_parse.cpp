/*
 * Decodes big-endian ICC data into a TIccProfile for one direction. An entry point checks the
 * header's colour space, ReadCommon fills the PCS type and white point, and FindTableTag picks the
 * table for the intent, which ReadLUT or, going forward, ReadAToB decodes. Without a usable table,
 * RGB and gray profiles fall back to curves, while CMYK stays invalid. Tables are read into a copy
 * of the profile, so a failed attempt is dropped along with it. The pointer variants cut a view by
 * the header's size and then join the same path.
 */
#include "foundation/icc_profile.h"

// Reading of ICC profiles into TIccProfile records. Every read is bounded by
// the bytes actually held; sizes from the profile go through checked
// arithmetic before they are compared with what is there.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "foundation/checked_int.h"

namespace zorva {
namespace {

constexpr double kD50White[3] = {0.9642, 1.0, 0.8249};
constexpr uint32_t kMaxPtrProfile = 64u * 1024 * 1024;
// The 128-byte header plus the 4-byte tag count, so it is also the offset of the first tag entry.
constexpr size_t kHeaderBytes = 132;

// Big-endian reader over the profile bytes.
class IccBytes {
public:
    // Only borrows the bytes; they must outlive the reader.
    explicit IccBytes(std::string_view data)
        : p_(reinterpret_cast<const uint8_t*>(data.data())), n_(data.size()) {}

    size_t Size() const { return n_; }
    // Testing the offset first keeps n_ - offset from wrapping, which offset + length could do.
    // With 100 bytes, offset 96 and length 8, it compares 8 with 4 and fails.
    bool Has(uint64_t offset, uint64_t length) const { return offset <= n_ && length <= n_ - offset; }
    // This and the wider number readers do not check bounds; callers must establish the range with
    // Has first.
    uint8_t U8(uint64_t o) const { return p_[o]; }
    uint16_t U16(uint64_t o) const { return static_cast<uint16_t>(p_[o] << 8 | p_[o + 1]); }
    uint32_t U32(uint64_t o) const {
        // The bytes are widened before shifting because a plain uint8_t promotes to int, where a
        // shift by 24 could reach the sign bit.
        return uint32_t{p_[o]} << 24 | uint32_t{p_[o + 1]} << 16 | uint32_t{p_[o + 2]} << 8 | p_[o + 3];
    }
    // Signed 16.16 fixed point: 0x0000F6D6 is 63190 / 65536, about 0.9642, and 0xFFFF0000 is -1.
    double S15Fixed16(uint64_t o) const { return static_cast<int32_t>(U32(o)) / 65536.0; }
    bool SigIs(uint64_t o, const char* sig) const { return Has(o, 4) && std::memcmp(p_ + o, sig, 4) == 0; }

private:
    const uint8_t* p_;
    size_t n_;
};

struct TagSpan {
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Walks the 12-byte entries of signature, offset and size; the third one starts at 132 + 24 = 156.
// The first entry with the signature decides: if its range is unusable, later duplicates are not
// tried.
std::optional<TagSpan> FindTag(const IccBytes& data, const char* signature) {
    if (data.Size() < kHeaderBytes) return std::nullopt;
    uint32_t count = data.U32(128);
    if (count == 0 || (count & 0x80000000u)) return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t entry = kHeaderBytes + 12 * i;
        // Ends the search where the data ends, so an inflated count costs no extra steps.
        if (!data.Has(entry, 12)) break;
        if (!data.SigIs(entry, signature)) continue;
        uint32_t offset = data.U32(entry + 4);
        uint32_t size = data.U32(entry + 8);
        // Eight bytes are the least a tag can have: a type signature and a reserved word.
        if ((offset & 0x80000000u) || size < 8 || !data.Has(offset, size)) return std::nullopt;
        return TagSpan{offset, size};
    }
    return std::nullopt;
}

// Skips the 8-byte type header without checking its signature, then reads three numbers. `out` is
// written only on success.
bool ReadXYZ(const IccBytes& data, uint64_t offset, double out[3]) {
    if (!data.Has(offset, 20)) return false;
    for (int i = 0; i < 3; ++i) out[i] = data.S15Fixed16(offset + 8 + 4 * i);
    return true;
}

// Parameter count of a parametric curve by ICC function type.
int ParaParamCount(uint16_t type) {
    switch (type) {
        case 0:
            return 1;
        case 1:
            return 3;
        case 2:
            return 4;
        case 3:
            return 5;
        case 4:
            return 7;
        default:
            // An unknown type must still have five values present, although EvalParametric then
            // uses only g.
            return 5;
    }
}

// Never reports failure: an unreadable or unknown element comes back as the default curve, which
// is the identity.
TIccCurve ReadCurve(const IccBytes& data, uint64_t offset) {
    TIccCurve curve;
    if (!data.Has(offset, 8)) return curve;
    if (data.SigIs(offset, "curv")) {
        if (!data.Has(offset, 12)) return curve;
        uint32_t count = data.U32(offset + 8);
        // The count selects the meaning: 0 leaves the identity, 1 is a gamma in 8.8 fixed point
        // (0x0233 = 563 / 256, about 2.199), and more is a sampled table.
        if (count == 1) {
            if (!data.Has(offset + 12, 2)) return curve;
            curve.kind = 1;
            curve.gamma = data.U16(offset + 12) / 256.0;
        } else if (count > 1) {
            // A table cut short by the end of the data keeps the samples that are there, which
            // then span the whole 0..1 range. A count of 1024 with 100 bytes left yields 50
            // samples.
            uint64_t fit = (data.Size() - (offset + 12)) / 2;
            uint64_t n = count < fit ? count : fit;
            curve.kind = 2;
            curve.table.resize(n);
            for (uint64_t i = 0; i < n; ++i) curve.table[i] = data.U16(offset + 12 + 2 * i) / 65535.0;
        }
        return curve;
    }
    if (data.SigIs(offset, "para")) {
        if (!data.Has(offset, 12)) return curve;
        uint16_t type = data.U16(offset + 8);
        int params = ParaParamCount(type);
        if (!data.Has(offset + 12, 4 * static_cast<uint64_t>(params))) return curve;
        // Parameters that a type does not have stay 0.
        double v[7] = {};
        for (int i = 0; i < params; ++i) v[i] = data.S15Fixed16(offset + 12 + 4 * i);
        // Type 0 is a pure power, so it shares the gamma kind with one-entry "curv" elements.
        if (type == 0) {
            curve.kind = 1;
            curve.gamma = v[0];
            return curve;
        }
        curve.kind = 3;
        curve.functionType = type;
        curve.g = v[0], curve.a = v[1], curve.b = v[2], curve.c = v[3], curve.d = v[4];
        curve.e = v[5], curve.f = v[6];
    }
    return curve;
}

// Bytes a curve element occupies in a sequence, before 4-byte alignment.
uint64_t CurveElementSize(const IccBytes& data, uint64_t offset) {
    // Uses the declared count, not the number of samples ReadCurve kept, so the next element is
    // looked for where the profile places it.
    if (data.Has(offset, 12) && data.SigIs(offset, "curv")) return 12 + 2 * uint64_t{data.U32(offset + 8)};
    if (data.Has(offset, 12) && data.SigIs(offset, "para")) {
        uint16_t type = data.U16(offset + 8);
        return type >= 1 && type <= 4 ? 12 + 4 * uint64_t(ParaParamCount(type)) : 16;
    }
    return 12;
}

TIccCurve ReadCurveSeq(const IccBytes& data, uint64_t& cursor) {
    TIccCurve curve = ReadCurve(data, cursor);
    // Elements start on 4-byte boundaries: a one-entry "curv" takes 12 + 2 = 14 bytes and the next
    // begins at 16.
    uint64_t step = (CurveElementSize(data, cursor) + 3) & ~uint64_t{3};
    // On overflow the cursor sticks at the maximum, where Has fails and the remaining curves
    // become identities.
    cursor = TryAdd(cursor, step).value_or(UINT64_MAX);
    return curve;
}

// Yields exactly `count` curves even when some are unreadable, which the size tests in the
// converter depend on.
std::vector<TIccCurve> ReadCurves(const IccBytes& data, uint64_t cursor, int count) {
    std::vector<TIccCurve> curves;
    for (int i = 0; i < count; ++i) curves.push_back(ReadCurveSeq(data, cursor));
    return curves;
}

// The caller must already have checked count * width bytes. The cursor is left after the last
// entry, so successive calls read adjacent tables.
std::vector<double> ReadEntries(const IccBytes& data, uint64_t& cursor, uint64_t count, uint64_t width) {
    std::vector<double> out(count);
    for (uint64_t i = 0; i < count; ++i, cursor += width)
        out[i] = width == 1 ? data.U8(cursor) / 255.0 : data.U16(cursor) / 65535.0;
    return out;
}

// Reads an "mft1"/"mft2" element into the LUT fields; leaves the profile
// untouched on failure.
bool ReadLUT(const IccBytes& data, uint64_t offset, TIccProfile& profile) {
    // 48 fixed bytes plus the two table lengths that only "mft2" stores; in "mft1" the tables
    // begin at byte 48.
    if (!data.Has(offset, 52)) return false;
    bool wide = data.SigIs(offset, "mft2");
    if (!wide && !data.SigIs(offset, "mft1")) return false;
    uint32_t inputs = data.U8(offset + 8), outputs = data.U8(offset + 9), grid = data.U8(offset + 10);
    // Eight inputs is also the converter's limit, and interpolation needs two points per axis to
    // have a cell.
    if (inputs < 1 || inputs > 8 || outputs < 1 || grid < 2) return false;
    uint64_t inEntries = 256, outEntries = 256, start = offset + 48, width = 1;
    if (wide) {
        inEntries = data.U16(offset + 48), outEntries = data.U16(offset + 50), start = offset + 52, width = 2;
        if (inEntries < 2 || outEntries < 2) return false;
    }
    // grid^inputs * outputs easily exceeds 64 bits for hostile headers.
    std::optional<uint64_t> gridValues = outputs;
    // Four inputs, 9 grid points and 3 outputs give 9^4 * 3 = 19683 values.
    for (uint32_t i = 0; i < inputs && gridValues; ++i) gridValues = TryMul<uint64_t>(*gridValues, grid);
    if (!gridValues) return false;
    std::optional<uint64_t> entries = TryAdd(inputs * inEntries, *gridValues);
    if (entries) entries = TryAdd(*entries, outputs * outEntries);
    if (entries) entries = TryMul(*entries, width);
    // This single test covers all the tables, which is why ReadEntries can go without checks and
    // why the profile is modified only below it.
    if (!entries || !data.Has(start, *entries)) return false;

    // The cursor runs through the file's order of input tables, grid, output tables, so these
    // reads must not be reordered.
    uint64_t cursor = start;
    profile.lutInputTables.clear();
    profile.lutOutputTables.clear();
    for (uint32_t i = 0; i < inputs; ++i)
        profile.lutInputTables.push_back(ReadEntries(data, cursor, inEntries, width));
    profile.lutGrid = ReadEntries(data, cursor, *gridValues, width);
    for (uint32_t i = 0; i < outputs; ++i)
        profile.lutOutputTables.push_back(ReadEntries(data, cursor, outEntries, width));
    profile.lutInputs = static_cast<int32_t>(inputs);
    profile.lutOutputs = static_cast<int32_t>(outputs);
    profile.lutGridPoints = static_cast<int32_t>(grid);
    profile.lutSixteenBit = wide;
    for (int i = 0; i < 9; ++i) profile.lutMatrix[i] = data.S15Fixed16(offset + 12 + 4 * i);
    profile.hasLut = true;
    return true;
}

// The element has 16 bytes of per-axis point counts, the sample width at byte 16, and its values
// from byte 20.
bool ReadAToBGrid(const IccBytes& data, uint64_t offset, uint32_t inputs, TIccProfile& profile) {
    if (!data.Has(offset, 20)) return false;
    std::optional<uint64_t> values = 3;
    for (uint32_t i = 0; i < inputs; ++i) {
        uint8_t points = data.U8(offset + i);
        if (points < 2) return false;
        // Stored before the rest is verified, so a failure leaves partial data; the caller must
        // then discard the profile, as IccParseIntent does.
        profile.aToBGridPoints.push_back(points);
        if (values) values = TryMul<uint64_t>(*values, points);
    }
    uint8_t precision = data.U8(offset + 16);
    if ((precision != 1 && precision != 2) || !values) return false;
    std::optional<uint64_t> bytes = TryMul<uint64_t>(*values, precision);
    if (!bytes || !data.Has(offset + 20, *bytes)) return false;
    uint64_t cursor = offset + 20;
    profile.aToBGrid = ReadEntries(data, cursor, *values, precision);
    profile.hasAToBGrid = true;
    return true;
}

// Reads an "mAB " element into `out`; false when anything is unusable.
bool ReadAToB(const IccBytes& data, const TagSpan& tag, TIccProfile& out) {
    uint64_t base = tag.offset;
    if (tag.size < 32 || !data.Has(base, 32) || !data.SigIs(base, "mAB ")) return false;
    uint32_t inputs = data.U8(base + 8), outputs = data.U8(base + 9);
    if (inputs < 1 || inputs > 8 || outputs != 3) return false;
    // Offsets count from the start of the tag, and 0 means the stage is absent. They are stored
    // from the B side to the A side, the reverse of the order in which the converter runs them.
    uint32_t bOffset = data.U32(base + 12), matrixOffset = data.U32(base + 16), mOffset = data.U32(base + 20);
    uint32_t gridOffset = data.U32(base + 24), aOffset = data.U32(base + 28);

    if (aOffset) out.aCurves = ReadCurves(data, base + aOffset, static_cast<int>(inputs));
    if (gridOffset) {
        if (!ReadAToBGrid(data, base + gridOffset, inputs, out)) return false;
    } else if (inputs != 3) {
        // Without a grid, nothing can turn another number of channels into three.
        return false;
    }
    if (mOffset) out.mCurves = ReadCurves(data, base + mOffset, 3);
    if (matrixOffset) {
        if (!data.Has(base + matrixOffset, 48)) return false;
        for (int i = 0; i < 12; ++i) out.aToBMatrix[i] = data.S15Fixed16(base + matrixOffset + 4 * i);
        out.hasMatrix = true;
    }
    if (bOffset) out.bCurves = ReadCurves(data, base + bOffset, 3);
    out.aToBInputs = static_cast<int32_t>(inputs);
    out.aToBOutputs = 3;
    out.hasAToB = true;
    return true;
}

// Header fields shared by both directions.
void ReadCommon(const IccBytes& data, TIccProfile& profile) {
    // Any PCS signature other than Lab is treated as XYZ.
    profile.pcsLab = data.SigIs(20, "Lab ");
    std::optional<TagSpan> wtpt = FindTag(data, "wtpt");
    // With the D50 fallback, the converter's absolute scaling has a factor of 1 on each axis.
    if (!wtpt || !ReadXYZ(data, wtpt->offset, profile.white))
        std::copy(std::begin(kD50White), std::end(kD50White), profile.white);
}

// The table tag for an intent, falling back to the perceptual one.
std::optional<TagSpan> FindTableTag(const IccBytes& data, const char* prefix, int32_t intent) {
    char sig[5] = {prefix[0], prefix[1], prefix[2], '0', 0};
    // Both colorimetric intents share table 1; absolute differs only in the scaling by white point
    // later. Intent 3 with prefix "A2B" looks for "A2B1", then "A2B0". Intents outside 1 to 3 go
    // straight to table 0.
    if (intent == 1 || intent == 3) sig[3] = '1';
    if (intent == 2) sig[3] = '2';
    std::optional<TagSpan> tag = FindTag(data, sig);
    if (!tag && sig[3] != '0') {
        sig[3] = '0';
        tag = FindTag(data, sig);
    }
    return tag;
}

bool ReadMatrixTRC(const IccBytes& data, TIccProfile& profile) {
    static const char* const kColorants[3] = {"rXYZ", "gXYZ", "bXYZ"};
    static const char* const kCurves[3] = {"rTRC", "gTRC", "bTRC"};
    // Gathered locally so that the profile's matrix is written only once all three colorants are
    // found.
    double columns[3][3];
    for (int i = 0; i < 3; ++i) {
        std::optional<TagSpan> tag = FindTag(data, kColorants[i]);
        if (!tag || !ReadXYZ(data, tag->offset, columns[i])) return false;
    }
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) profile.matrix[row * 3 + col] = columns[col][row];
    // A missing curve is no failure; that channel keeps the identity.
    for (int i = 0; i < 3; ++i)
        if (std::optional<TagSpan> tag = FindTag(data, kCurves[i]))
            profile.trc[i] = ReadCurve(data, tag->offset);
    return true;
}

// The profile behind a bare pointer, sized by its header; empty when that
// size is out of range or exceeds what the caller says is available.
std::string_view PtrProfile(const void* data, size_t available) {
    if (!data || available < 4) return {};
    const auto* p = static_cast<const uint8_t*>(data);
    // Only the four size bytes are read before the size has been accepted. The view returned
    // borrows the caller's memory.
    uint32_t size = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    if (size < kHeaderBytes || size > kMaxPtrProfile || size > available) return {};
    return std::string_view(static_cast<const char*>(data), size);
}

}  // namespace

TIccProfile IccParse(std::string_view profile) { return IccParseIntent(profile, 0); }

TIccProfile IccParseIntent(std::string_view bytes, int32_t intent) {
    TIccProfile profile;
    IccBytes data(bytes);
    profile.intent = intent;
    profile.absolute = intent == 3;
    if (data.Size() < kHeaderBytes) return profile;
    if (data.SigIs(16, "RGB ")) {
        profile.components = 3;
        profile.isRGB = true;
    } else if (data.SigIs(16, "GRAY")) {
        profile.components = 1;
        profile.isGray = true;
    } else if (data.SigIs(16, "CMYK")) {
        profile.components = 4;
    } else {
        // Other colour spaces are returned with valid still 0.
        return profile;
    }
    ReadCommon(data, profile);

    if (std::optional<TagSpan> tag = FindTableTag(data, "A2B", intent)) {
        // ReadAToB can fail halfway; working on a copy leaves `profile` fit for the fallback
        // below.
        TIccProfile withTable = profile;
        if (ReadLUT(data, tag->offset, withTable) || ReadAToB(data, *tag, withTable)) {
            withTable.valid = 1;
            return withTable;
        }
    }
    // Reached when no table could be used. RGB needs all three colorants, whereas gray is valid
    // even without a curve.
    if (profile.isRGB) {
        profile.valid = ReadMatrixTRC(data, profile) ? 1 : 0;
    } else if (profile.isGray) {
        if (std::optional<TagSpan> tag = FindTag(data, "kTRC")) profile.trc[0] = ReadCurve(data, tag->offset);
        profile.valid = 1;
    }
    return profile;
}

TIccProfile IccParsePtr(const void* data, size_t available) { return IccParsePtrIntent(data, 0, available); }

TIccProfile IccParsePtrIntent(const void* data, int32_t intent, size_t available) {
    std::string_view profile = PtrProfile(data, available);
    return profile.empty() ? TIccProfile{} : IccParseIntent(profile, intent);
}

TIccProfile IccParseInverse(std::string_view bytes, int32_t intent) {
    TIccProfile profile;
    IccBytes data(bytes);
    profile.intent = intent;
    profile.absolute = intent == 3;
    // Profiles for other device spaces are returned invalid, with their components left at 0.
    if (data.Size() < kHeaderBytes || !data.SigIs(16, "CMYK")) return profile;
    profile.components = 4;
    ReadCommon(data, profile);
    // Only a CMYK output table is usable in this direction.
    std::optional<TagSpan> tag = FindTableTag(data, "B2A", intent);
    TIccProfile withTable = profile;
    // Only the "mft1" and "mft2" forms are read here, and the shape must be the one IccXYZToCMYK
    // asks for. Otherwise the copy is dropped and the result has neither a LUT nor the valid flag.
    if (tag && ReadLUT(data, tag->offset, withTable) && withTable.lutInputs == 3 &&
        withTable.lutOutputs == 4) {
        withTable.valid = 1;
        return withTable;
    }
    return profile;
}

TIccProfile IccParseInversePtr(const void* data, int32_t intent, size_t available) {
    std::string_view profile = PtrProfile(data, available);
    return profile.empty() ? TIccProfile{} : IccParseInverse(profile, intent);
}

}  // namespace zorva
