/*
 * Turns colour components into 8-bit red, green and blue. ColourFromRecord picks the conversion by
 * the record's Kind and first checks that the data and component count suffice; when they do not,
 * it returns false and leaves the output untouched. Renderer::ResolveCS finds the record by its
 * index and hands over to it.
 */
#include "render/render_colour.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/number_text.h"
#include "render/colour_spaces.h"
#include "render/renderer.h"

namespace zorva {

namespace {

// Into [lo, hi] without the preconditions of std::clamp: NaN gives lo, and
// reversed bounds give hi.
double Limit(double v, double lo, double hi) {
    // The negated test catches NaN, which fails every comparison and so becomes lo. The upper
    // bound is applied last: with lo 5 and hi 2 the result is 2.
    if (!(v >= lo)) v = lo;
    if (!(v <= hi)) v = hi;
    return v;
}

}  // namespace

uint8_t ColourByte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(RoundHalfEven(v * 255.0));
}

// The inputs are not limited here; ColourByte limits each product. Cyan 0.2 with black 0.5 gives
// red 0.8 * 0.5 = 0.4, byte 102.
Rgb8 FromCmyk(double c, double m, double y, double k) {
    return {ColourByte((1 - c) * (1 - k)), ColourByte((1 - m) * (1 - k)), ColourByte((1 - y) * (1 - k))};
}

bool ColourFromRecord(const RColorSpace& rec, const double* comps, size_t count, Rgb8& out) {
    if (rec.Kind == 1) {
        // 256 entries of three bytes are needed, as a component of 1 gives index 255 and reads
        // bytes 765 to 767.
        if (rec.Lookup.size() < 768 || count == 0) return false;
        const size_t idx = ColourByte(comps[0]);
        out = {static_cast<uint8_t>(rec.Lookup[3 * idx]), static_cast<uint8_t>(rec.Lookup[3 * idx + 1]),
               static_cast<uint8_t>(rec.Lookup[3 * idx + 2])};
        return true;
    }
    if (rec.Kind == 2) {
        if (rec.TintFn == nullptr || rec.InComps <= 0 || count < static_cast<size_t>(rec.InComps))
            return false;
        const std::vector<double> o = rec.TintFn->Eval(std::vector<double>(comps, comps + rec.InComps));
        // Too few results from the function still count as success, with a fixed colour: white for
        // four components, black otherwise.
        if (rec.OutComps == 1) {
            const uint8_t v = o.empty() ? 0 : ColourByte(o[0]);
            out = {v, v, v};
        } else if (rec.OutComps == 4) {
            out = o.size() < 4 ? Rgb8{255, 255, 255} : FromCmyk(o[0], o[1], o[2], o[3]);
        } else {
            out = o.size() < 3 ? Rgb8{0, 0, 0} : Rgb8{ColourByte(o[0]), ColourByte(o[1]), ColourByte(o[2])};
        }
        return true;
    }
    if (rec.Kind == 3) {
        const size_t entries = rec.Lookup.size() / 3;
        if (entries == 0 || count == 0) return false;
        // Indices are whole numbers; a fraction or one outside the palette
        // takes the nearest entry.
        const double v = std::isfinite(comps[0]) ? std::round(comps[0]) : 0;
        // The cap at 65535 comes before the cast, which a huge value would overflow. The outer min
        // then takes the last entry: 300 in a palette of 256 gives 255.
        const size_t idx = v <= 0 ? 0 : std::min(static_cast<size_t>(std::min(v, 65535.0)), entries - 1);
        out = {static_cast<uint8_t>(rec.Lookup[3 * idx]), static_cast<uint8_t>(rec.Lookup[3 * idx + 1]),
               static_cast<uint8_t>(rec.Lookup[3 * idx + 2])};
        return true;
    }
    if (rec.Kind == 4) {
        if (count < 3) return false;
        const double a = Limit(comps[1], rec.Range[0], rec.Range[1]);
        const double b = Limit(comps[2], rec.Range[2], rec.Range[3]);
        uint8_t rgb[3];
        LabToRgb(Limit(comps[0], 0.0, 100.0), a, b, rec.WhitePoint, rgb);
        out = {rgb[0], rgb[1], rgb[2]};
        return true;
    }
    if (rec.Kind == 5) {
        if (rec.InComps < 1 || count < static_cast<size_t>(rec.InComps)) return false;
        CompsToRGB255(comps, count, rec.InComps, out.r, out.g, out.b);
        return true;
    }
    if (rec.Kind == 6) {
        if (!rec.Space || count < static_cast<size_t>(rec.Space->comps)) return false;
        uint8_t rgb[3];
        rec.Space->ToRgb(comps, rgb);
        out = {rgb[0], rgb[1], rgb[2]};
        return true;
    }
    return false;
}

bool Renderer::ResolveCS(int32_t cs, const std::vector<double>& comps, Rgb8& out) const {
    if (cs < 0 || static_cast<size_t>(cs) >= res->ColorSpaces.size()) return false;
    return ColourFromRecord(res->ColorSpaces[static_cast<size_t>(cs)], comps.data(), comps.size(), out);
}

}  // namespace zorva
