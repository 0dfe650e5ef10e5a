/*
 * Turns PDF colour space objects into ImageColourSpace values and converts component values to
 * 8-bit RGB. ReadSpace looks at the object's name or array family and hands over to a reader,
 * which calls ReadSpace again for a base or alternate space; a depth counter bounds that
 * recursion. The builder functions check their input and return null for what they cannot
 * represent, so a finished space can be used by ToRgb without further checks on its parts. ToRgb
 * follows the same nesting through base. CSCompsH and MeshCSCompsH only count components and build
 * no space.
 */
#include "render/colour_spaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "foundation/number_text.h"
#include "render/pdf_function.h"
#include "render/render_gstate.h"

namespace zorva {

namespace {

// Colour spaces of one entry nested inside one another ([[/DeviceRGB]]);
// a self-referencing array ends here instead of looping.
constexpr int kMaxMeshCSDepth = 8;

// Maps 0..1 to 0..255 and clamps the rest, so callers may pass values out of range: 0.5 gives
// 127.5 and becomes 128, and 1.2 becomes 255.
uint8_t ChannelByte(double v) {
    if (!(v > 0)) return 0;  // NaN too
    if (v >= 1) return 255;
    return static_cast<uint8_t>(RoundHalfEven(v * 255));
}

IPtr<IPdfObj> Deref(const PdfImpRes* context, const IPtr<IPdfObj>& obj) {
    // Without a context nothing can be resolved, so the object is used as it stands.
    return context ? context->DR(obj) : obj;
}

// A missing stream, or an N that is absent, zero or beyond 32 bits, counts as 3. Any other value
// is returned unchecked, so an N of 2 gives 2; ReadIcc is stricter.
int32_t IccComponentsStored(const PdfImpRes* context, const IPtr<IPdfArray>& array) {
    IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(Deref(context, array->Items(1)));
    if (!stream) return 3;
    const int64_t n = PdfGetInt(stream->Get("N"), 0);
    if (n == 0 || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        return 3;
    return static_cast<int32_t>(n);
}

// Spaces inside spaces (an Indexed base, an alternate, [[/DeviceRGB]]).
constexpr int kMaxSpaceDepth = 8;

double Limit(double v, double lo, double hi) {
    // Written as a negated comparison so that NaN, which fails every comparison, becomes lo
    // instead of passing through.
    if (!(v >= lo)) v = lo;
    if (!(v <= hi)) v = hi;
    return v;
}

std::unique_ptr<ImageColourSpace> NewSpace(ImageColourSpace::Family family, int32_t comps) {
    auto space = std::make_unique<ImageColourSpace>();
    space->family = family;
    space->comps = comps;
    return space;
}

// CalGray and CalRGB are treated as their device counterparts, so their white point, gamma and
// matrix are not used. An unknown name gives null.
std::unique_ptr<ImageColourSpace> NamedDeviceSpace(const std::string& name) {
    using F = ImageColourSpace::Family;
    if (name == "DeviceGray" || name == "G" || name == "CalGray") return NewSpace(F::kGray, 1);
    if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB") return NewSpace(F::kRGB, 3);
    if (name == "DeviceCMYK" || name == "CMYK") return NewSpace(F::kCMYK, 4);
    return nullptr;
}

// Declared ahead because the ICC, Indexed and tinted readers call it for the spaces nested in
// them.
std::unique_ptr<ImageColourSpace> ReadSpace(const PdfImpRes& ctx, const IPtr<IPdfObj>& obj, int depth);

std::unique_ptr<ImageColourSpace> ReadIcc(const PdfImpRes& ctx, const IPtr<IPdfArray>& array, int depth) {
    using F = ImageColourSpace::Family;
    IPtr<IPdfStreamObj> stream = array->Count() >= 2 ? ctx.DRStream(array->Items(1)) : nullptr;
    // With no profile stream there is no N to go by, so three components are assumed.
    if (!stream) return NewSpace(F::kRGB, 3);
    const int64_t n = PdfGetInt(ctx.DR(stream->Get("N")), 0);
    if (std::unique_ptr<ImageColourSpace> space = IccColourSpace(ctx.DecodeStream(stream), n)) return space;
    // A profile this engine cannot use: the alternate, else the device
    // space with as many components.
    if (IPtr<IPdfObj> alt = stream->Get("Alternate")) {
        std::unique_ptr<ImageColourSpace> space = ReadSpace(ctx, alt, depth + 1);
        // The component count must agree, because the samples to be converted come in groups of n.
        // Only when N is missing or zero does the alternate decide the count.
        if (space && (space->comps == n || n == 0)) return space;
    }
    if (n == 1) return NewSpace(F::kGray, 1);
    if (n == 4) return NewSpace(F::kCMYK, 4);
    // A count such as 2 has no device space; it is usable only through a matching alternate, for
    // instance a DeviceN space with two names.
    return n == 3 || n == 0 ? NewSpace(F::kRGB, 3) : nullptr;
}

std::unique_ptr<ImageColourSpace> ReadLab(const PdfImpRes& ctx, const IPtr<IPdfArray>& array) {
    IPtr<IPdfDict> dict = array->Count() >= 2 ? ctx.DRDict(array->Items(1)) : nullptr;
    // Empty vectors make LabColourSpace keep its default white point and range.
    if (!dict) return LabColourSpace({}, {});
    return LabColourSpace(ImportNumArrH(&ctx, dict->Get("WhitePoint")), ImportNumArrH(&ctx, dict->Get("Range")));
}

std::unique_ptr<ImageColourSpace> ReadIndexed(const PdfImpRes& ctx, const IPtr<IPdfArray>& array, int depth) {
    // The array is the family name, the base space, the highest index and the lookup table, so
    // four items are needed.
    if (array->Count() < 4) return nullptr;
    IPtr<IPdfObj> table = ctx.DR(array->Items(3));
    std::string lookup;
    // The table may be a stream, which has to be decoded, or a plain string holding the bytes
    // directly.
    if (table && table->Kind() == PdfObjKind::Stream)
        lookup = ctx.DecodeStream(table);
    else
        lookup = PdfGetStr(table);
    return IndexedColourSpace(ReadSpace(ctx, array->Items(1), depth + 1), PdfGetInt(ctx.DR(array->Items(2)), 0),
                              lookup);
}

std::unique_ptr<ImageColourSpace> ReadTinted(const PdfImpRes& ctx, const IPtr<IPdfArray>& array, bool deviceN,
                                             int depth) {
    if (array->Count() < 4) return nullptr;
    // A Separation space has exactly one component; only DeviceN takes its count from the names
    // array.
    int32_t comps = 1;
    if (deviceN) {
        IPtr<IPdfArray> names = ctx.DRArr(array->Items(1));
        if (!names || names->Count() < 1 || names->Count() > 32) return nullptr;
        comps = names->Count();
    }
    std::unique_ptr<ImageColourSpace> alt = ReadSpace(ctx, array->Items(2), depth + 1);
    // The tint function yields colour components, which an Indexed space could not take, as it
    // expects a palette index.
    if (!alt || alt->family == ImageColourSpace::Family::kIndexed) return nullptr;
    return TintedColourSpace(deviceN, comps, BuildImportFunctionH(&ctx, array->Items(3), 0), std::move(alt));
}

std::unique_ptr<ImageColourSpace> ReadSpace(const PdfImpRes& ctx, const IPtr<IPdfObj>& obj, int depth) {
    // The outermost space has depth 0, so levels 0 to 8 are read. An array that contains itself
    // ends here with null.
    if (depth > kMaxSpaceDepth) return nullptr;
    IPtr<IPdfObj> cs = ctx.DR(obj);
    if (!cs) return nullptr;
    if (cs->Kind() == PdfObjKind::Name) return NamedDeviceSpace(PdfGetName(cs));
    IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(cs);
    if (!array || array->Count() < 1) return nullptr;
    const std::string family = PdfGetName(ctx.DR(array->Items(0)));
    if (family == "CalGray" || family == "CalRGB") return NamedDeviceSpace(family);
    if (family == "ICCBased") return ReadIcc(ctx, array, depth);
    if (family == "Lab") return ReadLab(ctx, array);
    if (family == "Indexed" || family == "I") return ReadIndexed(ctx, array, depth);
    if (family == "Separation") return ReadTinted(ctx, array, false, depth);
    if (family == "DeviceN") return ReadTinted(ctx, array, true, depth);
    // A one-element array stands for its element: [/DeviceRGB] comes back here as a name, one
    // level deeper.
    if (array->Count() == 1) return ReadSpace(ctx, array->Items(0), depth + 1);
    return nullptr;
}

}  // namespace

// Any count other than 1 or 4 gives RGB, so the result is never null, but its comps may differ
// from n.
std::unique_ptr<ImageColourSpace> DeviceColourSpace(int32_t n) {
    using F = ImageColourSpace::Family;
    if (n == 1) return NewSpace(F::kGray, 1);
    if (n == 4) return NewSpace(F::kCMYK, 4);
    return NewSpace(F::kRGB, 3);
}

// Returns null unless n is 1, 3 or 4 and the parsed profile is valid with the same count. ReadIcc
// takes null as the sign to fall back to the alternate or a device space.
std::unique_ptr<ImageColourSpace> IccColourSpace(std::string_view profile, int64_t n) {
    if (n != 1 && n != 3 && n != 4) return nullptr;
    auto space = NewSpace(ImageColourSpace::Family::kICC, static_cast<int32_t>(n));
    space->icc = IccParse(profile);
    if (!space->icc.valid || space->icc.components != n) return nullptr;
    // FNV-1a over the bytes eight at a time, then the size, components and
    // intent; large profiles are read for every image that names them.
    uint64_t key = 14695981039346656037ull;
    auto mix = [&key](uint64_t v) { key = (key ^ v) * 1099511628211ull; };
    size_t at = 0;
    // A profile of 20 bytes is mixed as two 8-byte words and then four single bytes. The words are
    // read in the machine's byte order, so keys compare only between machines of the same order.
    for (; at + 8 <= profile.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, profile.data() + at, 8);
        mix(word);
    }
    // The cast stops a signed char from being sign-extended: byte 0xFF is mixed as 255.
    for (; at < profile.size(); ++at) mix(static_cast<uint8_t>(profile[at]));
    mix(profile.size());
    mix(static_cast<uint64_t>(n));
    mix(static_cast<uint64_t>(space->icc.intent));
    // Zero is replaced, so a space built here never has an iccKey of 0.
    space->iccKey = key == 0 ? 1 : key;
    return space;
}

std::unique_ptr<ImageColourSpace> LabColourSpace(const std::vector<double>& white, const std::vector<double>& range) {
    auto space = NewSpace(ImageColourSpace::Family::kLab, 3);
    // The D50 white point, which stays unless the file gives three positive finite values. White
    // point and range are judged separately, so a bad one does not discard the other.
    space->white = {0.9642, 1.0, 0.8249};
    if (white.size() >= 3 && white[0] > 0 && white[1] > 0 && white[2] > 0 &&
        std::isfinite(white[0] + white[1] + white[2]))
        space->white = {white[0], white[1], white[2]};
    // The order is a minimum, a maximum, b minimum, b maximum. Adding the four up tests them at
    // once, since a NaN or an infinity makes the sum non-finite.
    if (range.size() >= 4 && std::isfinite(range[0] + range[1] + range[2] + range[3]) &&
        range[0] <= range[1] && range[2] <= range[3])
        space->range = {range[0], range[1], range[2], range[3]};
    return space;
}

// Converts the whole palette to RGB up front, so ToRgb only has to look up three bytes for each
// sample.
std::unique_ptr<ImageColourSpace> IndexedColourSpace(std::unique_ptr<ImageColourSpace> base, int64_t hival,
                                                     std::string_view lookup) {
    if (!base || base->family == ImageColourSpace::Family::kIndexed) return nullptr;
    auto space = NewSpace(ImageColourSpace::Family::kIndexed, 1);
    // Palettes hold at most 256 entries.
    space->hival = static_cast<int32_t>(std::clamp<int64_t>(hival, 0, 255));
    // Table bytes 0..255 are spread over each component's own range. For a Lab base, byte 128 as
    // lightness becomes 128 * 100 / 255, about 50.2; for an RGB base it becomes about 0.502.
    const std::vector<double> decode = base->DefaultDecode(8);
    const size_t n = static_cast<size_t>(base->comps);
    std::vector<double> comps(n);
    // Three bytes for each entry, with hival itself included: a hival of 255 needs 768 bytes.
    space->palette.resize(static_cast<size_t>(space->hival + 1) * 3);
    for (size_t i = 0; i <= static_cast<size_t>(space->hival); ++i) {
        for (size_t j = 0; j < n; ++j) {
            const size_t at = i * n + j;
            // A lookup table that is too short reads as zero bytes from its end on, so the later
            // entries still get a defined colour.
            const double byte = at < lookup.size() ? static_cast<uint8_t>(lookup[at]) : 0;
            comps[j] = decode[2 * j] + byte * (decode[2 * j + 1] - decode[2 * j]) / 255.0;
        }
        base->ToRgb(comps.data(), reinterpret_cast<uint8_t*>(space->palette.data() + 3 * i));
    }
    // Moved only now, because the loop above still converts through base.
    space->base = std::move(base);
    return space;
}

std::unique_ptr<ImageColourSpace> TintedColourSpace(bool deviceN, int32_t comps,
                                                    std::shared_ptr<const PdfFunction> fn,
                                                    std::unique_ptr<ImageColourSpace> alt) {
    // ToRgb dereferences both tint and base without a test, so neither may be null in a finished
    // space.
    if (!fn || !alt || alt->family == ImageColourSpace::Family::kIndexed) return nullptr;
    auto space = NewSpace(deviceN ? ImageColourSpace::Family::kDeviceN : ImageColourSpace::Family::kSeparation,
                          deviceN ? comps : 1);
    space->tint = std::move(fn);
    space->base = std::move(alt);
    return space;
}

// Goes from Lab to XYZ, adapts to D65, applies the linear sRGB matrix and then the sRGB curve. For
// L 100 with a and b 0, fx, fy and fz are 1, XYZ equals the white point, the adaptation turns it
// into D65, and the result is 255, 255, 255.
void LabToRgb(double l, double a, double b, const std::array<double, 3>& white, uint8_t rgb[3]) {
    const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    // Undoes the Lab cube root; at or below 6/29 the curve is a straight line, which also covers
    // negative values.
    auto g = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    const double xyz[3] = {white[0] * g(fx), white[1] * g(fy), white[2] * g(fz)};
    // Bradford adaptation from the space's white to D65, then sRGB.
    static constexpr double kM[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                                     0.0367, 0.0389, -0.0685, 1.0296};
    static constexpr double kMi[9] = {0.9869929, -0.1470543, 0.1599627, 0.4323053, 0.5183603,
                                      0.0492912, -0.0085287, 0.0400428, 0.9684867};
    static constexpr double kD65[3] = {0.95047, 1.0, 1.08883};
    auto mul = [](const double* m, const double* v, double* o) {
        for (int i = 0; i < 3; ++i) o[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
    };
    double cone[3], coneW[3], coneD[3], adapted[3];
    mul(kM, xyz, cone);
    mul(kM, white.data(), coneW);
    mul(kM, kD65, coneD);
    // Scales each cone response by the ratio of the two whites; a zero response of the source
    // white would divide by zero, so that channel becomes 0.
    for (int i = 0; i < 3; ++i) cone[i] = coneW[i] != 0 ? cone[i] * coneD[i] / coneW[i] : 0;
    mul(kMi, cone, adapted);
    static constexpr double kToRgb[9] = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                         0.0415560, 0.0556434,  -0.2040259, 1.0572252};
    double lin[3];
    mul(kToRgb, adapted, lin);
    for (int i = 0; i < 3; ++i) {
        // Colours outside the sRGB gamut are cut off channel by channel. It must happen before the
        // power, which has no real result for negative numbers.
        const double v = Limit(lin[i], 0, 1);
        const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        rgb[i] = ChannelByte(e);
    }
}

// The caller must supply comps values in c. Each family brings them into its own range, so decoded
// samples may lie outside it.
void ImageColourSpace::ToRgb(const double* c, uint8_t rgb[3]) const {
    switch (family) {
        case Family::kGray:
            CompsToRGB255(c, 1, 1, rgb[0], rgb[1], rgb[2]);
            return;
        case Family::kRGB:
            CompsToRGB255(c, 3, 3, rgb[0], rgb[1], rgb[2]);
            return;
        case Family::kCMYK:
            CompsToRGB255(c, 4, 4, rgb[0], rgb[1], rgb[2]);
            return;
        case Family::kICC: {
            // Four slots suffice, since IccColourSpace admits only 1, 3 or 4 components.
            double in[4] = {0, 0, 0, 0};
            for (int32_t j = 0; j < comps && j < 4; ++j) in[j] = Limit(c[j], 0, 1);
            double r = 0, g = 0, b = 0;
            IccDeviceToSRGB(icc, std::span<const double>(in, static_cast<size_t>(comps)), r, g, b);
            rgb[0] = ChannelByte(r);
            rgb[1] = ChannelByte(g);
            rgb[2] = ChannelByte(b);
            return;
        }
        case Family::kLab:
            LabToRgb(Limit(c[0], 0, 100), Limit(c[1], range[0], range[1]), Limit(c[2], range[2], range[3]),
                     white, rgb);
            return;
        case Family::kSeparation:
        case Family::kDeviceN: {
            std::vector<double> out;
            tint->EvalInto(c, static_cast<size_t>(comps), out);
            // A tint function with too few outputs is padded with zeros and surplus ones are
            // dropped, so the base never reads past the vector.
            out.resize(static_cast<size_t>(base->comps), 0.0);
            base->ToRgb(out.data(), rgb);
            return;
        }
        case Family::kIndexed: {
            const double v = std::isfinite(c[0]) ? std::round(c[0]) : 0;
            // Limited while still a double, because converting a value too large for size_t is
            // undefined. With hival 15, 20.3 rounds to 20, is cut to 15 and reads palette bytes 45
            // to 47.
            const size_t i = v <= 0 ? 0 : static_cast<size_t>(std::min<double>(v, hival));
            for (int k = 0; k < 3; ++k)
                rgb[k] = static_cast<uint8_t>(palette[3 * i + static_cast<size_t>(k)]);
            return;
        }
        case Family::kRecord: {
            Rgb8 o;
            // When the record is missing or the conversion fails, the default Rgb8 is used instead
            // of whatever a failed call may have left in o.
            if (!record || !ColourFromRecord(*record, c, static_cast<size_t>(comps), o)) o = {};
            rgb[0] = o.r;
            rgb[1] = o.g;
            rgb[2] = o.b;
            return;
        }
    }
}

// Returns a minimum and maximum for each component, the range onto which raw samples are spread.
// An RGB space gives 0, 1, 0, 1, 0, 1.
std::vector<double> ImageColourSpace::DefaultDecode(int32_t bpc) const {
    // The largest sample value: 15 for 4 bits, 65535 for 16. A depth outside 1 to 16 is taken as 8
    // bits.
    const double top = bpc >= 1 && bpc <= 16 ? static_cast<double>((1u << bpc) - 1) : 255.0;
    const int32_t kind = family == Family::kRecord && record ? record->Kind : 0;
    // With the maximum equal to the largest sample, a sample decodes to itself and serves directly
    // as an index.
    if (family == Family::kIndexed || kind == 3) return {0, top};
    if (family == Family::kLab) return {0, 100, range[0], range[1], range[2], range[3]};
    // A nonzero kind implies that record is set, so it can be dereferenced here.
    if (kind == 4) return {0, 100, record->Range[0], record->Range[1], record->Range[2], record->Range[3]};
    std::vector<double> decode;
    for (int32_t j = 0; j < comps; ++j) {
        decode.push_back(0);
        decode.push_back(1);
    }
    return decode;
}

std::unique_ptr<ImageColourSpace> ReadImageColourSpace(const PdfImpRes& context, const IPtr<IPdfObj>& cs) {
    return ReadSpace(context, cs, 0);
}

// Knows just the three full device names and ICCBased arrays; anything else, such as CalRGB or the
// short name RGB, gives def. The object cs itself is not resolved, only the array's first item.
int32_t CSCompsH(const PdfImpRes* context, const IPtr<IPdfObj>& cs, int32_t def) {
    if (!cs) return def;
    const std::string name = PdfGetName(cs);
    if (name == "DeviceGray") return 1;
    if (name == "DeviceRGB") return 3;
    if (name == "DeviceCMYK") return 4;
    IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(cs);
    if (array && array->Count() >= 2 && PdfGetName(Deref(context, array->Items(0))) == "ICCBased")
        return IccComponentsStored(context, array);
    return def;
}

// Stricter than CSCompsH: what it does not recognise gives 0 instead of a default, and so does a
// missing context.
int32_t MeshCSCompsH(const PdfImpRes* context, const IPtr<IPdfObj>& cs) {
    if (!context) return 0;
    IPtr<IPdfObj> current = cs;
    // Unwraps one array level in each pass. For [[/DeviceRGB]] it sees the outer array, the inner
    // array and then the name, and returns 3 in the third pass.
    for (int depth = 0; depth < kMaxMeshCSDepth && current; ++depth) {
        if (current->Kind() == PdfObjKind::Name) {
            const std::string name = PdfGetName(current);
            if (name == "DeviceGray" || name == "G") return 1;
            if (name == "DeviceRGB" || name == "RGB") return 3;
            if (name == "DeviceCMYK" || name == "CMYK") return 4;
            return 0;
        }
        IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(current);
        if (!array || array->Count() < 1) return 0;
        IPtr<IPdfObj> first = context->DR(array->Items(0));
        const std::string family = PdfGetName(first);
        if (family == "CalRGB") return 3;
        if (family == "CalGray") return 1;
        if (family == "ICCBased") {
            if (array->Count() < 2) return 0;
            IPtr<IPdfStreamObj> stream = context->DRStream(array->Items(1));
            if (!stream) return 0;
            const int64_t n = PdfGetInt(context->DR(stream->Get("N")), 0);
            // Only counts with a device equivalent are accepted; an N of 2, or none, gives 0.
            return n == 1 || n == 3 || n == 4 ? static_cast<int32_t>(n) : 0;
        }
        // Only a one-element array is unwrapped; a longer one of another family, such as Indexed
        // or Separation, is not counted.
        if (array->Count() != 1) return 0;
        current = first;
    }
    return 0;
}

void CompsToRGB255(const double* comps, size_t count, int32_t n, uint8_t& red, uint8_t& green,
                   uint8_t& blue) {
    double r = 0, g = 0, b = 0;
    // When components are missing, CMYK falls back to zero ink and comes out white, while the gray
    // and RGB branches stay black.
    if (n == 4) {
        double c = 0, m = 0, y = 0, k = 0;
        if (comps && count >= 4) {
            c = comps[0];
            m = comps[1];
            y = comps[2];
            k = comps[3];
        }
        // Each ink and black darken by multiplication: c 0, m 1, y 1 and k 0.5 give 0.5, 0, 0 and
        // so the bytes 128, 0, 0.
        r = (1 - c) * (1 - k);
        g = (1 - m) * (1 - k);
        b = (1 - y) * (1 - k);
    } else if (n == 1) {
        if (comps && count >= 1) r = g = b = comps[0];
    } else if (comps && count >= 3) {
        r = comps[0];
        g = comps[1];
        b = comps[2];
    }
    red = ChannelByte(r);
    green = ChannelByte(g);
    blue = ChannelByte(b);
}

}  // namespace zorva
