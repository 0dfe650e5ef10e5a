/*
 * Turns the Separation and DeviceN entries of an imported source's colour-space dictionary into
 * render records, and counts components and converts colours for other readers. The public readers
 * go through WithColorSpaces, which finds the source and hands its dictionary to a callback, and
 * ReadColorSpaceEntry does the work for one entry. A Separation becomes a table of ready RGB
 * bytes, while a DeviceN space keeps its tint function for the renderer to evaluate. Entries of
 * other families are refused, so a caller must be ready to skip.
 */
#include "render/import_page_colorspaces.h"

#include <limits>
#include <utility>

#include "document/doc.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// Colour spaces of one entry nested inside one another ([[/DeviceRGB]]);
// a self-referencing array ends here instead of looping.
constexpr int kMaxMeshCSDepth = 8;

// Clamping comes before the multiplication, so the cast sees only 0 to 255. A value of 0.5 gives
// 127.5, which rounds to the even 128.
uint8_t ChannelByte(double v) {
    if (!(v > 0)) return 0;  // NaN too
    if (v >= 1) return 255;
    return static_cast<uint8_t>(RoundHalfEven(v * 255));
}

// Without a context the object is returned as stored, so a caller with no importer can still read
// direct objects.
IPtr<IPdfObj> Deref(const PdfImpRes* context, const IPtr<IPdfObj>& obj) {
    return context ? context->DR(obj) : obj;
}

int32_t IccComponentsStored(const PdfImpRes* context, const IPtr<IPdfArray>& array) {
    IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(Deref(context, array->Items(1)));
    if (!stream) return 3;
    const int64_t n = PdfGetInt(stream->Get("N"), 0);
    // The range is checked before the cast, which would otherwise turn a larger stored value into
    // an unrelated count.
    if (n == 0 || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        return 3;
    return static_cast<int32_t>(n);
}

// A page's /ColorSpace entry i, already resolved.
bool ReadColorSpaceEntry(const PdfImpRes& ctx, const IPtr<IPdfDict>& spaces, int32_t i,
                         ImportColorSpaceOut& out) {
    // The bulk reader passes the same out for entry after entry and moves its strings away, so
    // each read has to start from the defaults.
    out = ImportColorSpaceOut{};
    if (!spaces || i < 0 || i >= spaces->Count()) return false;
    out.name = spaces->KeyAt(i);
    IPtr<IPdfArray> array = ctx.DRArr(spaces->ValAt(i));
    // Items 0 to 3 are read below: family, colourant names, alternate space and tint transform.
    if (!array || array->Count() < 4) return false;
    const std::string family = PdfGetName(ctx.DR(array->Items(0)));
    if (family == "Separation") {
        out.kind = 1;
        out.components = 1;
    } else if (family == "DeviceN") {
        out.kind = 2;
        if (IPtr<IPdfArray> names = ctx.DRArr(array->Items(1))) out.components = names->Count();
        // An empty name array leaves no input for the tint function.
        if (out.components == 0) return false;
    } else {
        return false;
    }
    // An alternate space CSCompsH doesn't recognise counts as three components and so is converted
    // as RGB.
    out.altComponents = CSCompsH(&ctx, ctx.DR(array->Items(2)), 3);
    std::unique_ptr<PdfFunction> fn = BuildImportFunctionH(&ctx, array->Items(3), 0);
    if (!fn) return false;
    // Several colourants don't fit a table over one tint, so lookup stays empty and the function
    // itself is kept.
    if (out.kind == 2) {
        out.tintFn = std::move(fn);
        return true;
    }
    out.lookup.resize(768);
    std::vector<double> outputs;
    for (int t = 0; t < 256; ++t) {
        // Entry 51 stands for tint 0.2 and fills bytes 153 to 155.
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
    // Keeps none when the source isn't found, as fn isn't run then.
    Result result = none;
    WithImportPageResources(doc, key, [&](const ImportPageResources* found) {
        if (found) result = fn(found->context, found->context.DRKeyDict(found->resources, "ColorSpace"));
    });
    return result;
}

}  // namespace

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

// Stricter than CSCompsH: an unknown space gives 0 instead of a default, and ICCBased counts other
// than 1, 3 and 4 are refused. The short names G, RGB and CMYK are accepted too.
int32_t MeshCSCompsH(const PdfImpRes* context, const IPtr<IPdfObj>& cs) {
    if (!context) return 0;
    IPtr<IPdfObj> current = cs;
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
            return n == 1 || n == 3 || n == 4 ? static_cast<int32_t>(n) : 0;
        }
        // Only a one-element array is unwrapped: [[/DeviceRGB]] takes two passes to reach the name
        // and returns 3 in the third.
        if (array->Count() != 1) return 0;
        current = first;
    }
    return 0;
}

void CompsToRGB255(const double* comps, size_t count, int32_t n, uint8_t& red, uint8_t& green,
                   uint8_t& blue) {
    double r = 0, g = 0, b = 0;
    if (n == 4) {
        double c = 0, m = 0, y = 0, k = 0;
        if (comps && count >= 4) {
            c = comps[0];
            m = comps[1];
            y = comps[2];
            k = comps[3];
        }
        // With c 0.2 and k 0.5, red is 0.8 * 0.5 = 0.4, byte 102.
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

// Counts refused entries too: it bounds the index i, not the number of usable spaces.
int32_t GetImportPageColorSpaceCountH(TRuzuvAduDoc& doc, int32_t key) {
    return WithColorSpaces(doc, key, int32_t{0}, [](const PdfImpRes&, const IPtr<IPdfDict>& spaces) {
        return spaces ? spaces->Count() : 0;
    });
}

bool GetImportPageColorSpaceH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportColorSpaceOut& out) {
    // Reset here as well, because ReadColorSpaceEntry isn't reached when the source isn't found.
    out = ImportColorSpaceOut{};
    return WithColorSpaces(doc, key, false, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& spaces) {
        return ReadColorSpaceEntry(ctx, spaces, i, out);
    });
}

void AddImportPageColorSpaces(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle) {
    if (!doc) return;
    WithColorSpaces(*doc, key, 0, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& spaces) {
        if (!spaces) return 0;
        ImportColorSpaceOut out;
        for (int32_t i = 0; i < spaces->Count(); ++i) {
            if (!ReadColorSpaceEntry(ctx, spaces, i, out)) continue;
            RColorSpace cs;
            cs.Name = std::move(out.name);
            cs.Kind = out.kind;
            cs.InComps = out.components;
            cs.OutComps = out.altComponents;
            cs.Lookup = std::move(out.lookup);
            if (out.tintFn) {
                // The pointer is taken before the move empties tintFn; the bundle's TintFunctions
                // then keeps the function alive for it.
                cs.TintFn = out.tintFn.get();
                bundle.TintFunctions.push_back(std::move(out.tintFn));
            }
            bundle.ColorSpaces.push_back(std::move(cs));
        }
        return 0;
    });
}

}  // namespace zorva
