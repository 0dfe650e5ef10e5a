#pragma once

// Where a template was drawn, and a source rectangle mapped through it.

#include <array>
#include <cmath>

#include "foundation/pdf_object.h"
#include "reader/source_doc.h"

namespace zorva {

// The template's box origin (x1, y1) lands at (x, y), scaled by sx, sy.
struct TemplatePlacement {
    double x = 0;
    double y = 0;
    double sx = 1;
    double sy = 1;
    double x1 = 0;
    double y1 = 0;
};

// The /Rect of a source annotation mapped through the placement, corners in
// their given order. False, and out untouched, when /Rect is missing,
// shorter than four numbers or maps to values that are not finite.
inline bool MapPlacedRect(PdfSourceDoc& source, const IPtr<IPdfDict>& annot, const TemplatePlacement& at,
                          std::array<double, 4>& out) {
    const IPtr<IPdfArray> r = DynamicIPtrCast<IPdfArray>(source.DerefKey(annot, "Rect"));
    if (!r || r->Count() < 4) return false;
    std::array<double, 4> v{};
    for (int32_t k = 0; k < 4; ++k) v[k] = PdfGetReal(source.Deref(r->Items(k)), 0);
    const std::array<double, 4> mapped = {(v[0] - at.x1) * at.sx + at.x, (v[1] - at.y1) * at.sy + at.y,
                                          (v[2] - at.x1) * at.sx + at.x, (v[3] - at.y1) * at.sy + at.y};
    for (double d : mapped)
        if (!std::isfinite(d)) return false;
    out = mapped;
    return true;
}

// The four numbers as the /Rect array of a copy.
inline IPtr<IPdfArray> RectArray(const std::array<double, 4>& rect) {
    IPtr<IPdfArray> out = PdfArray();
    for (double d : rect) out->Add(PdfReal(d));
    return out;
}

}  // namespace zorva
