#include "render/render_colour.h"

#include <vector>

#include "foundation/number_text.h"
#include "render/renderer.h"

namespace zorva {

uint8_t ColourByte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(RoundHalfEven(v * 255.0));
}

Rgb8 FromCmyk(double c, double m, double y, double k) {
    return {ColourByte((1 - c) * (1 - k)), ColourByte((1 - m) * (1 - k)), ColourByte((1 - y) * (1 - k))};
}

bool Renderer::ResolveCS(int32_t cs, const std::vector<double>& comps, Rgb8& out) const {
    if (cs < 0 || static_cast<size_t>(cs) >= res->ColorSpaces.size()) return false;
    const RColorSpace& rec = res->ColorSpaces[static_cast<size_t>(cs)];
    if (rec.Kind == 1) {
        if (rec.Lookup.size() < 768 || comps.empty()) return false;
        const size_t idx = ColourByte(comps[0]);
        out = {static_cast<uint8_t>(rec.Lookup[3 * idx]), static_cast<uint8_t>(rec.Lookup[3 * idx + 1]),
               static_cast<uint8_t>(rec.Lookup[3 * idx + 2])};
        return true;
    }
    if (rec.Kind == 2) {
        if (rec.TintFn == nullptr || rec.InComps <= 0 || comps.size() < static_cast<size_t>(rec.InComps))
            return false;
        const std::vector<double> o =
            rec.TintFn->Eval(std::vector<double>(comps.begin(), comps.begin() + rec.InComps));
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
    return false;
}

}  // namespace zorva
