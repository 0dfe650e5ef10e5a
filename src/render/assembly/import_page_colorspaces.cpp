/*
 * Turns the entries of an imported source's /ColorSpace dictionary into colour space records of
 * the render bundle. Each entry is resolved through the source's own context and classified by its
 * family into a numeric kind, with component counts and whatever converts its colours: a palette,
 * a 256-step tint table, a tint function or the parsed space itself. The bundle stage walks the
 * whole dictionary, while the accessors look the source up anew on each call and read its size or
 * one entry. Building a record moves the data out of the intermediate result, and tint functions
 * go to the bundle, which owns them.
 */
#include "render/assembly/import_page_colorspaces.h"

#include <utility>

#include "document/doc.h"
#include "render/colour_spaces.h"
#include "render/pdf_function.h"

namespace zorva {

namespace {

// A page's /ColorSpace entry i, already resolved.
bool ReadColorSpaceEntry(const PdfImpRes& ctx, const IPtr<IPdfDict>& spaces, int32_t i,
                         ImportColorSpaceOut& out) {
    // Callers reuse one out for many entries, so nothing of the previous entry may survive. After
    // a false return it can be partly filled, for instance with just the name.
    out = ImportColorSpaceOut{};
    if (!spaces || i < 0 || i >= spaces->Count()) return false;
    out.name = spaces->KeyAt(i);
    IPtr<IPdfObj> value = ctx.DR(spaces->ValAt(i));
    if (value && value->Kind() == PdfObjKind::Name) {
        // A device space under a name of its own.
        std::unique_ptr<ImageColourSpace> space = ReadImageColourSpace(ctx, value);
        if (!space) return false;
        out.kind = 5;
        out.components = space->comps;
        out.altComponents = space->comps;
        return true;
    }
    IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(value);
    if (!array || array->Count() < 1) return false;
    const std::string family = PdfGetName(ctx.DR(array->Items(0)));
    if (family == "Indexed" || family == "I" || family == "Lab") {
        // Without a record, sc on these would paint by component count:
        // an index as a grey level, L*a*b* as RGB.
        std::unique_ptr<ImageColourSpace> space = ReadImageColourSpace(ctx, array);
        if (!space) return false;
        // Indexed takes a single component, the index, and carries its palette as the lookup; Lab
        // carries its white point and range instead.
        if (space->family == ImageColourSpace::Family::kIndexed) {
            out.kind = 3;
            out.components = 1;
            out.lookup = space->palette;
        } else {
            out.kind = 4;
            out.components = 3;
            out.white = space->white;
            out.range = space->range;
        }
        return true;
    }
    if (family == "ICCBased" || family == "CalRGB" || family == "CalGray") {
        // A usable profile converts the colour as it converts images;
        // otherwise the colour is painted by component count. The record
        // lets inline images name the space.
        std::unique_ptr<ImageColourSpace> space = ReadImageColourSpace(ctx, array);
        // Only 1, 3 or 4 components pass, the counts of grey, RGB and CMYK.
        if (!space || (space->comps != 1 && space->comps != 3 && space->comps != 4)) return false;
        out.kind = space->family == ImageColourSpace::Family::kICC ? 6 : 5;
        out.components = space->comps;
        out.altComponents = space->comps;
        // Moved last, because the component counts above are read through the same pointer.
        if (out.kind == 6) out.space = std::move(space);
        return true;
    }
    // Separation and DeviceN hold four elements: family, colorant names, alternate space and tint
    // transform. Shorter arrays and other families give no record.
    if (array->Count() < 4) return false;
    if (family == "Separation") {
        out.kind = 1;
        out.components = 1;
    } else if (family == "DeviceN") {
        out.kind = 2;
        if (IPtr<IPdfArray> names = ctx.DRArr(array->Items(1))) out.components = names->Count();
        if (out.components == 0) return false;
    } else {
        return false;
    }
    out.altComponents = CSCompsH(&ctx, ctx.DR(array->Items(2)), 3);
    std::unique_ptr<PdfFunction> fn = BuildImportFunctionH(&ctx, array->Items(3), 0);
    if (!fn) return false;
    // DeviceN keeps the function itself, as a 256-step table covers just one input.
    if (out.kind == 2) {
        out.tintFn = std::move(fn);
        return true;
    }
    // 256 tints of three RGB bytes each. Step t = 128 evaluates the tint 128/255, about 0.502, and
    // fills bytes 384 to 386.
    out.lookup.resize(768);
    std::vector<double> outputs;
    for (int t = 0; t < 256; ++t) {
        const double tint = t / 255.0;
        fn->EvalInto(&tint, 1, outputs);
        uint8_t r = 0, g = 0, b = 0;
        CompsToRGB255(outputs, out.altComponents, r, g, b);
        out.lookup[3 * t] = static_cast<char>(r);
        out.lookup[3 * t + 1] = static_cast<char>(g);
        out.lookup[3 * t + 2] = static_cast<char>(b);
    }
    return true;
}

// Runs fn with the source's /ColorSpace dictionary (null when there is
// none).
template <class Result, class Fn>
Result WithColorSpaces(TRuzuvAduDoc& doc, int32_t key, Result none, Fn&& fn) {
    // Keeps the fallback value when the source is not found, since fn is then not run.
    Result result = none;
    WithImportPageResources(doc, key, [&](const ImportPageResources* found) {
        if (found) result = fn(found->context, found->context.DRKeyDict(found->resources, "ColorSpace"));
    });
    return result;
}

}  // namespace

// Counts dictionary entries, including ones that cannot be read, so the read of an index below
// this count may still return false.
int32_t GetImportPageColorSpaceCountH(TRuzuvAduDoc& doc, int32_t key) {
    return WithColorSpaces(doc, key, int32_t{0}, [](const PdfImpRes&, const IPtr<IPdfDict>& spaces) {
        return spaces ? spaces->Count() : 0;
    });
}

bool GetImportPageColorSpaceH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportColorSpaceOut& out) {
    // Cleared here too, because the entry reader does not run when the source is not found.
    out = ImportColorSpaceOut{};
    return WithColorSpaces(doc, key, false, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& spaces) {
        return ReadColorSpaceEntry(ctx, spaces, i, out);
    });
}

bool ReadImportColorSpaceEntryH(const PdfImpRes& ctx, const IPtr<IPdfDict>& spaces, int32_t i,
                                ImportColorSpaceOut& out) {
    return ReadColorSpaceEntry(ctx, spaces, i, out);
}

RColorSpace ImportColorSpaceRecord(ImportColorSpaceOut& out, std::string name, RenderBundle& bundle) {
    RColorSpace cs;
    cs.Name = std::move(name);
    cs.Kind = out.kind;
    cs.InComps = out.components;
    cs.OutComps = out.altComponents;
    cs.Lookup = std::move(out.lookup);
    cs.WhitePoint = out.white;
    cs.Range = out.range;
    cs.Space = std::move(out.space);
    if (out.tintFn) {
        // The record holds a plain pointer, taken before the move hands ownership to the bundle,
        // so the record must not be used after the bundle's functions are gone.
        cs.TintFn = out.tintFn.get();
        bundle.TintFunctions.push_back(std::move(out.tintFn));
    }
    return cs;
}

void AddImportPageColorSpaces(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle) {
    if (!doc) return;
    WithColorSpaces(*doc, key, 0, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& spaces) {
        if (!spaces) return 0;
        ImportColorSpaceOut out;
        for (int32_t i = 0; i < spaces->Count(); ++i) {
            // An unreadable entry is skipped, so a record's place in the bundle need not match its
            // dictionary index.
            if (!ReadColorSpaceEntry(ctx, spaces, i, out)) continue;
            std::string name = std::move(out.name);
            bundle.ColorSpaces.push_back(ImportColorSpaceRecord(out, std::move(name), bundle));
        }
        // The value is unused; the helper merely needs a result type.
        return 0;
    });
}

}  // namespace zorva
