/*
 * Turns the entries of an /ExtGState dictionary into graphics state records of the render bundle,
 * in two stages. FillExtGStateEntryH reads one entry, with its soft mask, line style and font,
 * into an ImportExtGStateOut, and AddImportGStateH appends that to the bundle, together with a
 * font record when the state has a font. The functions that take a page key resolve it first and
 * read inside that callback. Resources of soft mask groups are gathered there too but attached
 * afterwards by position in GStates, so the states must keep their places in between.
 */
#include "render/assembly/import_page_gstates.h"

#include <climits>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "foundation/number_text.h"
#include "import/import_state.h"
#include "import/object_importer.h"
#include "render/assembly/import_form_private_res.h"
#include "render/assembly/import_page_fonts.h"
#include "render/assembly/import_page_keys.h"
#include "render/colour_spaces.h"
#include "render/pdf_function.h"

namespace zorva {

namespace {

// The first N numbers of an array (each dereferenced, 0 when not a
// number); out stays as it is when the array is shorter.
template <size_t N>
void ReadNumbers(const PdfImpRes& ctx, const IPtr<IPdfObj>& value, std::array<double, N>& out) {
    IPtr<IPdfArray> a = ctx.DRArr(value);
    // The length is tested before the first write, so out is replaced whole or not at all; of a
    // longer array the first N items count.
    if (!a || a->Count() < static_cast<int32_t>(N)) return;
    for (size_t i = 0; i < N; ++i) out[i] = PdfGetReal(ctx.DR(a->Items(static_cast<int32_t>(i))), 0);
}

// A missing alpha reads as 1, fully opaque, so the value alone does not show whether the state
// sets it; the caller records that separately.
double AlphaOf(const PdfImpRes& ctx, const IPtr<IPdfDict>& state, const char* key) {
    return PdfGetReal(ctx.DRKey(state, key), 1);
}

// A dash array this long is no line style but damage; reading it would
// only cost memory and stroking time.
constexpr int32_t kMaxDashEntries = 256;

// The value under key when it is a finite number, references followed.
bool NumberAt(const PdfImpRes& ctx, const IPtr<IPdfDict>& state, const char* key, double& out) {
    IPtr<IPdfObj> value = ctx.DRKey(state, key);
    // The kind is tested first because PdfGetReal would give its fallback 0 for a non-number,
    // which could not be told from a stored 0. On failure out keeps its value and the caller's
    // Sets flag becomes false.
    if (!value || (value->Kind() != PdfObjKind::Int && value->Kind() != PdfObjKind::Real)) return false;
    const double v = PdfGetReal(value, 0);
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

// /D [[on off ...] phase]: as the d operator, items of the dash array that
// are no numbers are skipped and a phase that is none reads as 0.
void ReadDash(const PdfImpRes& ctx, const IPtr<IPdfDict>& state, ImportExtGStateOut& out) {
    IPtr<IPdfArray> d = ctx.DRArr(state->Get("D"));
    if (!d || d->Count() < 1) return;
    IPtr<IPdfArray> lengths = ctx.DRArr(d->Items(0));
    // Too long an array drops the whole /D entry instead of cutting it, so the state then leaves
    // the dash alone.
    if (!lengths || lengths->Count() > kMaxDashEntries) return;
    std::vector<double> dash;
    for (int32_t i = 0; i < lengths->Count(); ++i) {
        IPtr<IPdfObj> item = ctx.DR(lengths->Items(i));
        if (!item || (item->Kind() != PdfObjKind::Int && item->Kind() != PdfObjKind::Real)) continue;
        const double v = PdfGetReal(item, 0);
        if (std::isfinite(v)) dash.push_back(v);
    }
    double phase = d->Count() > 1 ? PdfGetReal(ctx.DR(d->Items(1)), 0) : 0;
    if (!std::isfinite(phase)) phase = 0;
    // An empty list still counts as set: [[] 0] switches to a solid line, while a state without /D
    // does not touch the dash.
    out.line.SetsDash = true;
    out.line.Dash = std::move(dash);
    out.line.DashPhase = phase;
}

// 256 bytes of a soft mask's transfer function; empty when it cannot be
// built.
std::string TransferTable(const PdfImpRes& ctx, const IPtr<IPdfObj>& tr) {
    std::string table;
    std::unique_ptr<PdfFunction> fn = BuildImportFunctionH(&ctx, tr, 0);
    if (!fn) return table;
    table.resize(256);
    std::vector<double> outputs;
    for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0;
        fn->EvalInto(&x, 1, outputs);
        // A function that yields no output leaves the input as it is. For a function 1 - x, entry
        // 51 has x = 0.2 and v = 0.8, and is stored as 204.
        double v = outputs.empty() ? x : outputs[0];
        if (!(v > 0)) v = 0;  // NaN too
        if (v > 1) v = 1;
        table[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint8_t>(RoundHalfEven(255 * v)));
    }
    return table;
}

void ReadSoftMask(const PdfImpRes& ctx, const IPtr<IPdfDict>& mask, ImportExtGStateOut& out) {
    out.luminosity = PdfGetName(ctx.DRKey(mask, "S")) == "Luminosity";
    IPtr<IPdfDict> group = ctx.DRKeyDict(mask, "G");
    if (!group) return;
    out.content = ctx.DecodeStream(group);
    out.maskResources = ctx.DRKeyDict(group, "Resources");
    ReadNumbers(ctx, group->Get("BBox"), out.bbox);
    ReadNumbers(ctx, group->Get("Matrix"), out.matrix);
    // /BC is given in the colour space of the group, so its numbers mean nothing until the
    // component count of /CS is known. With no /CS, or a count other than 1, 3 or 4, the backdrop
    // keeps its default.
    const std::vector<double> bc = ImportNumArrH(&ctx, mask->Get("BC"));
    if (!bc.empty()) {
        IPtr<IPdfDict> attributes = ctx.DRKeyDict(group, "Group");
        IPtr<IPdfObj> cs = ctx.DRKey(attributes, "CS");
        const int32_t n = cs ? CSCompsH(&ctx, cs, 0) : 0;
        if (n == 1 || n == 3 || n == 4)
            CompsToRGB255(bc, n, out.backdrop[0], out.backdrop[1], out.backdrop[2]);
    }
    // An empty transfer stands for three cases alike: no /TR, the name Identity, and a function
    // that cannot be built.
    IPtr<IPdfObj> tr = mask->Get("TR");
    if (tr && PdfGetName(ctx.DR(tr)) != "Identity") out.transfer = TransferTable(ctx, tr);
}

// /Font [font size]: the font is a dictionary, not a name of /Font, so it
// is read here into a record of its own.
void ReadFont(const PdfImpRes& ctx, const IPtr<IPdfDict>& state, ImportExtGStateOut& out) {
    IPtr<IPdfArray> pair = ctx.DRArr(state->Get("Font"));
    if (!pair || pair->Count() < 2) return;
    IPtr<IPdfDict> font = ctx.DRDict(ctx.DR(pair->Items(0)));
    IPtr<IPdfObj> size = ctx.DR(pair->Items(1));
    if (!font || !size || (size->Kind() != PdfObjKind::Int && size->Kind() != PdfObjKind::Real)) return;
    const double v = PdfGetReal(size, 0);
    if (!std::isfinite(v)) return;
    // AddImportFontH appends to a bundle, so a scratch one catches the record. It gets no name
    // here; AddImportGStateH names it once its position in the real bundle is known.
    RenderBundle read;
    AddImportFontH(ctx, font, std::string(), read);
    if (read.Fonts.empty()) return;
    out.font = std::make_shared<const RFont>(std::move(read.Fonts.front()));
    out.fontSize = v;
}

// Runs fn with the source's /ExtGState dictionary (null when there is
// none).
template <class Result, class Fn>
Result WithExtGStates(TRuzuvAduDoc& doc, int32_t key, Result none, Fn&& fn) {
    // When key names no source, fn does not run and none is returned.
    Result result = none;
    WithImportPageResources(doc, key, [&](const ImportPageResources* found) {
        if (found) result = fn(found->context, found->context.DRKeyDict(found->resources, "ExtGState"));
    });
    return result;
}

}  // namespace

// The ordinal is the table index plus 2, so the order of the table is the numbering: "Color" gives
// 2, "Multiply" 12, "SoftLight" 16. A name not listed, "Normal" and the empty name included, gives
// 1.
int32_t BlendOrdOfName(std::string_view name) {
    static constexpr std::string_view kModes[] = {
        "Color",   "ColorBurn",  "ColorDodge", "Darken",  "Difference", "Exclusion", "HardLight", "Hue",
        "Lighten", "Luminosity", "Multiply",   "Overlay", "Saturation", "Screen",    "SoftLight"};
    for (size_t i = 0; i < std::size(kModes); ++i)
        if (kModes[i] == name) return static_cast<int32_t>(i) + 2;
    return 1;
}

bool FillExtGStateEntryH(const PdfImpRes* context, const IPtr<IPdfDict>& states, int32_t i,
                         ImportExtGStateOut& out) {
    // Callers reuse one out over a whole dictionary, so without this reset a mask or font of one
    // entry would leak into the next.
    out = ImportExtGStateOut{};
    if (!context || !states || i < 0 || i >= states->Count()) return false;
    out.name = states->KeyAt(i);
    const PdfImpRes& ctx = *context;
    IPtr<IPdfDict> state = ctx.DRDict(states->ValAt(i));
    if (!state) return false;
    out.fillAlpha = AlphaOf(ctx, state, "ca");
    out.strokeAlpha = AlphaOf(ctx, state, "CA");
    out.blendName = PdfGetName(ctx.DRKey(state, "BM"));
    // These flags test for the key itself, which separates a state that sets alpha 1 from one that
    // leaves the current alpha alone; both read as 1 above.
    out.hasFillAlpha = state->Get("ca") != nullptr;
    out.hasStrokeAlpha = state->Get("CA") != nullptr;
    out.hasBlend = state->Get("BM") != nullptr;
    out.maskNone = PdfGetName(ctx.DRKey(state, "SMask")) == "None";
    if (IPtr<IPdfDict> mask = ctx.DRKeyDict(state, "SMask")) ReadSoftMask(ctx, mask, out);
    out.line.SetsWidth = NumberAt(ctx, state, "LW", out.line.Width);
    out.line.SetsCap = NumberAt(ctx, state, "LC", out.line.Cap);
    out.line.SetsJoin = NumberAt(ctx, state, "LJ", out.line.Join);
    out.line.SetsMiterLimit = NumberAt(ctx, state, "ML", out.line.MiterLimit);
    ReadDash(ctx, state, out);
    ReadFont(ctx, state, out);
    return true;
}

// The font and the mask's resources are not carried over, since both need a place in a bundle:
// AddImportGStateH enters the font, AttachSoftMaskResH the resources.
RGState ImportGStateRecord(const ImportExtGStateOut& entry, std::string name) {
    RGState g;
    g.Name = std::move(name);
    g.FillAlpha = entry.fillAlpha;
    g.StrokeAlpha = entry.strokeAlpha;
    g.BlendMode = BlendOrdOfName(entry.blendName);
    g.SetsFillAlpha = entry.hasFillAlpha;
    g.SetsStrokeAlpha = entry.hasStrokeAlpha;
    g.SetsBlendMode = entry.hasBlend;
    g.ClearsSoftMask = entry.maskNone;
    g.SoftMaskLuminosity = entry.luminosity;
    g.SoftMaskContent = entry.content;
    g.SoftMaskBBox = entry.bbox;
    g.SoftMaskMatrix = entry.matrix;
    g.SoftMaskBackdrop = entry.backdrop;
    g.SoftMaskTransfer = entry.transfer;
    g.Line = entry.line;
    return g;
}

void AddImportGStateH(const ImportExtGStateOut& entry, std::string name, RenderBundle& bundle) {
    RGState g = ImportGStateRecord(entry, std::move(name));
    if (entry.font && bundle.Fonts.size() < static_cast<size_t>(INT32_MAX)) {
        // Taken before the push below, so it equals the position the font will have: with 3 fonts
        // present, FontIndex is 3 and the name ends in GsFont3.
        g.FontIndex = static_cast<int32_t>(bundle.Fonts.size());
        g.FontSize = entry.fontSize;
        // Copied, not moved, because the entry is const and its font record may be shared.
        RFont font = *entry.font;
        // Names may not hold a NUL byte, so no well-formed Tf finds this
        // record; the position keeps it unique in the bundle.
        font.Name = std::string(1, '\0') + "GsFont" + std::to_string(bundle.Fonts.size());
        bundle.Fonts.push_back(std::move(font));
    }
    bundle.GStates.push_back(std::move(g));
}

// Counts entries whose value is no dictionary too, so the getter below can return false for an
// index within this count.
int32_t GetImportPageExtGStateCountH(TRuzuvAduDoc& doc, int32_t key) {
    return WithExtGStates(doc, key, int32_t{0}, [](const PdfImpRes&, const IPtr<IPdfDict>& states) {
        return states ? states->Count() : 0;
    });
}

bool GetImportPageExtGStateH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportExtGStateOut& out) {
    // Reset here as well, because FillExtGStateEntryH is not reached when the key names nothing.
    out = ImportExtGStateOut{};
    return WithExtGStates(doc, key, false, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& states) {
        return FillExtGStateEntryH(&ctx, states, i, out);
    });
}

void AddImportPageExtGStates(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle) {
    if (!doc) return;
    // The resources of soft mask groups are read while the source is open
    // and entered into the bundle after it, as those of forms are.
    std::vector<std::pair<size_t, ImportFormPrivateRes>> masks;
    // Keys below -1 are read through the pool, and so is every other key while no import file is
    // open.
    const bool usePool = key < -1 || !ImportStateOf(*doc).IsOpen();
    HarvestBudget budget;
    WithExtGStates(*doc, key, 0, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& states) {
        if (!states) return 0;
        ImportExtGStateOut out;
        for (int32_t i = 0; i < states->Count(); ++i) {
            if (!FillExtGStateEntryH(&ctx, states, i, out)) continue;
            std::string name = std::move(out.name);
            // Remembered as an index, since later appends can move the records and would break a
            // pointer.
            const size_t g = bundle.GStates.size();
            AddImportGStateH(out, std::move(name), bundle);
            if (out.maskResources && !out.content.empty()) {
                ImportFormPrivateRes record;
                HarvestSoftMaskResH(doc, ctx, out.maskResources, out.content, record, usePool, budget);
                masks.emplace_back(g, std::move(record));
            }
        }
        return 0;
    });
    // Runs once all the page's states are in, so each g still points at the state its mask came
    // from.
    for (auto& [g, record] : masks) AttachSoftMaskResH(doc, key, bundle, g, record);
}

}  // namespace zorva
