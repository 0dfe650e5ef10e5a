/*
 * Turns a Type 3 font dictionary into one RFont. /Differences gives each code a glyph name, the
 * name picks a stream in /CharProcs, and the decoded stream goes into a 256-slot table under the
 * code. A font without /CharProcs is declined before any record is built. Matrix, widths and
 * resources fill the same local record, which is moved into the bundle as the last step.
 */
#include "render/assembly/import_type3_fonts.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "import/object_importer.h"
#include "render/assembly/import_simple_fonts.h"
#include "render/assembly/type3_resources.h"

namespace zorva {

namespace {

constexpr int kCodes = 256;

// A /Differences code held within int32, so that advancing it never
// overflows; codes that far out name nothing either way.
int64_t ClampedCode(double v) {
    // A real 65.9 gives 65 and 1e12 gives 2147483647. NaN must be kept out by the caller, since
    // fmin would turn it into the upper limit.
    return static_cast<int64_t>(std::fmax(std::fmin(std::trunc(v), std::numeric_limits<int32_t>::max()),
                                          std::numeric_limits<int32_t>::min()));
}

// Glyph names by code from /Encoding /Differences, elements read as
// stored. A number sets the code (a real by its integer part); a name is
// stored at the code when it lies in 0 to 255 and advances it either way.
std::array<std::string, kCodes> Type3GlyphNames(const PdfImpRes& ctx, const IPtr<IPdfDict>& font) {
    std::array<std::string, kCodes> names;
    IPtr<IPdfDict> encoding = ctx.DRKeyDict(font, "Encoding");
    IPtr<IPdfArray> differences = encoding ? ctx.DRArr(encoding->Get("Differences")) : IPtr<IPdfArray>();
    if (!differences) return names;
    // Names ahead of the first number count from code 0. With [65 /A /B 97 /a] the codes 65, 66
    // and 97 are named.
    int64_t code = 0;
    for (int32_t i = 0; i < differences->Count(); ++i) {
        IPtr<IPdfObj> item = differences->Items(i);
        if (!item) continue;
        switch (item->Kind()) {
            case PdfObjKind::Name: {
                std::string name = PdfGetName(item);
                // An empty name does not take up a code, so the next name lands where this one
                // would have.
                if (name.empty()) break;
                if (code >= 0 && code < kCodes) names[static_cast<size_t>(code)] = std::move(name);
                ++code;
                break;
            }
            case PdfObjKind::Int:
                code = ClampedCode(static_cast<double>(PdfGetInt(item, 0)));
                break;
            case PdfObjKind::Real:
                if (const double v = PdfGetReal(item, 0); std::isfinite(v)) code = ClampedCode(v);
                break;
            default:
                break;
        }
    }
    return names;
}

}  // namespace

bool AddType3Font(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                  RenderBundle& bundle) {
    IPtr<IPdfDict> procs = ctx.DRKeyDict(font, "CharProcs");
    if (!procs) return false;
    RFont rec;
    rec.Name = name;
    rec.IsType3 = true;
    rec.UnitsPerEm = 1000;
    rec.Type3Procs.assign(kCodes, std::string());
    // A matrix with fewer than six elements is ignored as a whole and rec keeps its default.
    if (IPtr<IPdfArray> m = ctx.DRArr(font->Get("FontMatrix")); m && m->Count() >= 6)
        for (int32_t i = 0; i < 6; ++i)
            rec.FontMatrix[static_cast<size_t>(i)] = PdfGetReal(ctx.DR(m->Items(i)), 0);
    const std::array<std::string, kCodes> names = Type3GlyphNames(ctx, font);
    for (size_t code = 0; code < kCodes; ++code) {
        if (names[code].empty()) continue;
        if (IPtr<IPdfStreamObj> proc = ctx.DRStream(procs->Get(names[code])))
            rec.Type3Procs[code] = ctx.DecodeStream(proc);
    }
    FillSimpleFontWidthsH(ctx, font, rec);
    if (IPtr<IPdfArray> widths = ctx.DRArr(font->Get("Widths"))) {
        // Slot 0 belongs to the first entry of /Widths, not to code 0, and the values stay
        // unrounded, unlike those from FillSimpleFontWidthsH.
        rec.Type3Widths.assign(static_cast<size_t>(widths->Count()), 0);
        for (int32_t i = 0; i < widths->Count(); ++i) {
            const double w = PdfGetReal(ctx.DR(widths->Items(i)), 0);
            rec.Type3Widths[static_cast<size_t>(i)] = std::isfinite(w) ? w : 0;
        }
    }
    AttachType3Resources(ctx, font, rec, bundle);
    bundle.Fonts.push_back(std::move(rec));
    return true;
}

}  // namespace zorva
