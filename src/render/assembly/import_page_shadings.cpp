/*
 * Reads the shadings and patterns named by an imported source's resources and turns them into
 * render records. Function-based shadings are sampled into a lattice mesh, axial and radial ones
 * into a colour ramp, and mesh shadings keep their packed data. The getters and the Add functions
 * share the same entry readers, which run inside the resource callback while the context is valid.
 * A shading pattern adds its shading to the bundle and refers to it by position. Resources of
 * tiling cells are harvested during the read and attached to the bundle once it is over.
 */
#include "render/assembly/import_page_shadings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "document/doc.h"
#include "import/import_state.h"
#include "import/object_importer.h"
#include "render/assembly/import_form_private_res.h"
#include "render/assembly/import_page_keys.h"
#include "render/colour_spaces.h"
#include "render/pdf_function.h"

namespace zorva {

namespace {

// SampleRamp divides by 255, this count less one, so that the first and last entries fall on the
// two ends of the range; the two numbers must change together.
constexpr int kRampEntries = 256;
// A shading has one function per colour component at most; colour spaces
// stop well below this.
constexpr int32_t kMaxShadingFunctions = 32;
// Packed mesh data the rasterizer is handed at most; larger meshes are
// left out rather than truncated into a different picture.
constexpr size_t kMaxMeshBytes = size_t{64} << 20;
// Tints per vertex the rasterizer reads at most.
constexpr int32_t kMaxMeshTints = 8;

using Functions = std::vector<std::unique_ptr<PdfFunction>>;

// The function or array of functions of fn (dereferenced); array tells
// which form it had. Entries that cannot be built stay null.
Functions BuildFunctions(const PdfImpRes& ctx, const IPtr<IPdfObj>& fn, bool& array) {
    // A function given alone takes one slot even when it cannot be built, so callers test the slot
    // and not only the size. An empty array gives an empty list.
    Functions out;
    IPtr<IPdfArray> list = DynamicIPtrCast<IPdfArray>(fn);
    array = list != nullptr;
    if (!list) {
        out.push_back(BuildImportFunctionH(&ctx, fn, 0));
        return out;
    }
    const int32_t count = std::min(list->Count(), kMaxShadingFunctions);
    for (int32_t i = 0; i < count; ++i) out.push_back(BuildImportFunctionH(&ctx, list->Items(i), 0));
    return out;
}

bool AnyBuilt(const Functions& fns) {
    for (const auto& f : fns)
        if (f) return true;
    return false;
}

// 256 RGB triples from t0 to t1. Spaces with tints (Separation, DeviceN)
// and Indexed and Lab spaces convert through their own rules, so a spot
// colour ramp is not read as RGB; every other space by its component
// count n.
std::string SampleRamp(const PdfImpRes& ctx, const Functions& fns, bool array, double t0, double t1,
                       const IPtr<IPdfObj>& cs, int32_t n) {
    // From here on a null space means conversion by component count, and a non-null one means
    // conversion by the space's own rules.
    std::unique_ptr<ImageColourSpace> space = cs ? ReadImageColourSpace(ctx, cs) : nullptr;
    using Family = ImageColourSpace::Family;
    if (space && space->family != Family::kSeparation && space->family != Family::kDeviceN &&
        space->family != Family::kIndexed && space->family != Family::kLab)
        space.reset();
    std::string ramp(3 * kRampEntries, '\0');
    std::vector<double> comps, outputs;
    for (int i = 0; i < kRampEntries; ++i) {
        // With a range of 0 to 1, entry 51 is sampled at 0.2. A reversed range, t0 above t1, works
        // the same way and runs downwards.
        const double t = t0 + (i / 255.0) * (t1 - t0);
        comps.clear();
        // In the array form each function supplies one component, its first output. One that is
        // missing or gives nothing adds 0, so the components after it keep their places.
        if (array) {
            for (const auto& f : fns) {
                double v = 0;
                if (f) {
                    f->EvalInto(&t, 1, outputs);
                    if (!outputs.empty()) v = outputs[0];
                }
                comps.push_back(v);
            }
        } else if (!fns.empty() && fns[0]) {
            // A single function yields the whole colour at once, so its outputs are the
            // components.
            fns[0]->EvalInto(&t, 1, comps);
        }
        uint8_t* rgb = reinterpret_cast<uint8_t*>(ramp.data() + 3 * i);
        if (space) {
            // ToRgb gets a bare pointer, so the vector is first brought to the length the space
            // expects; missing components become 0 and surplus ones are dropped.
            comps.resize(static_cast<size_t>(std::max(space->comps, 1)), 0.0);
            space->ToRgb(comps.data(), rgb);
        } else {
            CompsToRGB255(comps, n, rgb[0], rgb[1], rgb[2]);
        }
    }
    return ramp;
}

// A value outside 32 bits becomes 0 and is not cut down: 4294967304 gives 0, where keeping the low
// bits would give a plausible 8.
int32_t IntOf(const PdfImpRes& ctx, const IPtr<IPdfDict>& d, const char* key) {
    const int64_t v = PdfGetInt(ctx.DRKey(d, key), 0);
    return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int32_t>(v);
}

// A flag width of 0 is allowed because ReadMesh sets it for lattices; the other two widths must be
// at least 1.
bool BitsUsable(const ImportMeshShading& m) {
    return m.BitsPerCoordinate >= 1 && m.BitsPerCoordinate <= 32 && m.BitsPerComponent >= 1 &&
           m.BitsPerComponent <= 16 && m.BitsPerFlag >= 0 && m.BitsPerFlag <= 8;
}

// May leave out.mesh and out.ramp half filled when it returns false; ReadShadingObjH clears both.
// It reads out.type, which the caller must have set.
bool ReadMesh(const PdfImpRes& ctx, const IPtr<IPdfObj>& obj, const IPtr<IPdfDict>& dict,
              ImportShadingOut& out) {
    IPtr<IPdfStreamObj> stream = ctx.DRStream(obj);
    if (!stream) return false;
    std::string data = ctx.DecodeStream(obj);
    if (data.empty() || data.size() > kMaxMeshBytes) return false;
    ImportMeshShading& m = out.mesh;
    m.BitsPerCoordinate = IntOf(ctx, dict, "BitsPerCoordinate");
    m.BitsPerComponent = IntOf(ctx, dict, "BitsPerComponent");
    // A lattice has no flags, whatever width its dictionary gives them.
    m.BitsPerFlag = out.type == 5 ? 0 : IntOf(ctx, dict, "BitsPerFlag");
    m.VerticesPerRow = IntOf(ctx, dict, "VerticesPerRow");
    m.MeshDecode = ImportNumArrH(&ctx, dict->Get("Decode"));
    // Six numbers are the ranges of x, y and one value, the least any mesh needs. The ramp below
    // reads elements 4 and 5 on the strength of this test; the exact length is checked once the
    // values per vertex are known.
    if (m.MeshDecode.size() < 6 || !BitsUsable(m)) return false;
    IPtr<IPdfObj> cs = ctx.DRKey(dict, "ColorSpace");
    int32_t n = MeshCSCompsH(&ctx, cs);
    IPtr<IPdfObj> fn = ctx.DRKey(dict, "Function");
    if (n < 1 && cs) {
        // Spot colour spaces: vertex tints go through the tint transform,
        // or the function's parameter through the sampled ramp.
        std::unique_ptr<ImageColourSpace> space = ReadImageColourSpace(ctx, cs);
        using Family = ImageColourSpace::Family;
        // Without a tint transform, or with more tints than the rasterizer reads, n stays below 1
        // and the mesh is refused.
        if (space && (space->family == Family::kSeparation || space->family == Family::kDeviceN) &&
            space->tint && space->comps >= 1 && space->comps <= kMaxMeshTints) {
            n = space->comps;
            // With a function each vertex carries one parameter and the ramp already holds RGB, so
            // the tint transform is handed on only when there is no function.
            if (!fn) {
                m.Tint = space->tint;
                m.TintOut = space->base ? space->base->comps : 3;
            }
        }
    }
    if (n < 1) return false;
    if (fn) {
        m.ValuesPerVertex = 1;
        m.HasFunction = true;
        bool array = false;
        Functions fns = BuildFunctions(ctx, fn, array);
        // One usable function is enough; SampleRamp fills the components of the others with 0.
        if (!AnyBuilt(fns)) return false;
        // The ramp spans the decode range of the vertex parameter, not the function's own domain,
        // so its first and last entries match the lowest and highest packed values.
        out.ramp = SampleRamp(ctx, fns, array, m.MeshDecode[4], m.MeshDecode[5], cs, n);
    } else {
        m.ValuesPerVertex = n;
        m.HasFunction = false;
    }
    // Two numbers for x, two for y and two per value: four components without a function need 12,
    // a mesh with a function needs 6.
    if (m.MeshDecode.size() < static_cast<size_t>(2 * m.ValuesPerVertex + 4)) return false;
    m.MeshData = std::move(data);
    return true;
}

// A function-based shading is sampled at the corners of this many cells a
// side and drawn as a lattice mesh, its colours blended between samples.
constexpr int kFunctionCells = 64;

// The colour at each lattice vertex of a function-based shading, its
// position mapped through the shading's matrix and packed as a lattice
// mesh with 32-bit coordinates and 8-bit RGB.
bool ReadFunctionBased(const PdfImpRes& ctx, const IPtr<IPdfDict>& dict, ImportShadingOut& out) {
    // The result leaves as an ordinary type 5 mesh, so whatever draws lattices can draw it. Any
    // false return may leave out partly filled, and the caller resets it.
    IPtr<IPdfObj> fn = ctx.DRKey(dict, "Function");
    if (!fn) return false;
    bool array = false;
    Functions fns = BuildFunctions(ctx, fn, array);
    // Guards fns[0] below, which an empty function array would leave without an element.
    if (fns.empty()) return false;
    // Each function takes the two coordinates.
    for (const auto& f : fns)
        if (!f || f->Domain.size() < 4) return false;
    // A missing or short /Domain becomes the unit square, and a missing or short /Matrix the
    // identity.
    std::vector<double> domain = ImportNumArrH(&ctx, dict->Get("Domain"));
    if (domain.size() < 4) domain = {0, 1, 0, 1};
    std::vector<double> m = ImportNumArrH(&ctx, dict->Get("Matrix"));
    if (m.size() < 6) m = {1, 0, 0, 1, 0, 0};
    // The domain may hold just four numbers, so it is indexed only while i is below 4.
    for (size_t i = 0; i < 6; ++i)
        if (!std::isfinite(m[i]) || (i < 4 && !std::isfinite(domain[i]))) return false;
    IPtr<IPdfObj> cs = ctx.DRKey(dict, "ColorSpace");
    const int32_t n = CSCompsH(&ctx, cs, 3);
    std::unique_ptr<ImageColourSpace> space = cs ? ReadImageColourSpace(ctx, cs) : nullptr;
    using Family = ImageColourSpace::Family;
    if (space && space->family != Family::kSeparation && space->family != Family::kDeviceN &&
        space->family != Family::kIndexed && space->family != Family::kLab)
        space.reset();

    // 64 cells need 65 vertices a side, 4225 in all.
    constexpr int side = kFunctionCells + 1;
    std::vector<double> px, py;
    std::string colours;
    px.reserve(side * side);
    py.reserve(side * side);
    colours.reserve(3 * side * side);
    std::vector<double> comps, outputs;
    // Vertices are produced row by row with x running fastest, the order in which VerticesPerRow
    // later splits them.
    for (int r = 0; r < side; ++r) {
        const double y = domain[2] + (domain[3] - domain[2]) * r / kFunctionCells;
        for (int c = 0; c < side; ++c) {
            const double x = domain[0] + (domain[1] - domain[0]) * c / kFunctionCells;
            const double xy[2] = {x, y};
            comps.clear();
            if (array) {
                for (const auto& f : fns) {
                    // No null test is needed here: a function that could not be built has already
                    // ended the read.
                    f->EvalInto(xy, 2, outputs);
                    comps.push_back(outputs.empty() ? 0 : outputs[0]);
                }
            } else {
                fns[0]->EvalInto(xy, 2, comps);
            }
            uint8_t rgb[3] = {0, 0, 0};
            if (space) {
                comps.resize(static_cast<size_t>(std::max(space->comps, 1)), 0.0);
                space->ToRgb(comps.data(), rgb);
            } else {
                CompsToRGB255(comps, n, rgb[0], rgb[1], rgb[2]);
            }
            colours.append(reinterpret_cast<const char*>(rgb), 3);
            // With the matrix 2 0 0 3 10 20 the point (1, 1) lands on (12, 23).
            px.push_back(m[0] * x + m[2] * y + m[4]);
            py.push_back(m[1] * x + m[3] * y + m[5]);
        }
    }
    // The bounds are taken after the mapping, since a matrix may rotate or flip the domain and its
    // corners alone need not keep their order.
    const auto [x0, x1] = std::minmax_element(px.begin(), px.end());
    const auto [y0, y1] = std::minmax_element(py.begin(), py.end());
    // A flat extent is widened by 1 so that the packing below has a range to divide by: 5 to 5
    // becomes 5 to 6, and the vertices pack as 0.
    const double lox = *x0, hix = *x1 > *x0 ? *x1 : *x0 + 1;
    const double loy = *y0, hiy = *y1 > *y0 ? *y1 : *y0 + 1;
    // Finite inputs can still overflow to infinity in the products above.
    if (!std::isfinite(lox) || !std::isfinite(hix) || !std::isfinite(loy) || !std::isfinite(hiy))
        return false;
    std::string data;
    // Each vertex takes 11 bytes, two 4-byte coordinates and three colour bytes, so the mesh is
    // 46475 bytes long.
    data.reserve(11 * px.size());
    // Packs a fraction as a big-endian 32-bit number, clamped to 0 to 1. 1 gives FF FF FF FF and
    // 0.5 rounds to 80 00 00 00. The comparison is written so that NaN fails it and becomes 0.
    const auto put32 = [&data](double t) {
        const double v = (t > 0 ? std::min(t, 1.0) : 0.0) * 4294967295.0;  // NaN too
        const uint32_t u = static_cast<uint32_t>(std::llround(v));
        for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<char>((u >> shift) & 0xFF));
    };
    for (size_t i = 0; i < px.size(); ++i) {
        put32((px[i] - lox) / (hix - lox));
        put32((py[i] - loy) / (hiy - loy));
        data.append(colours, 3 * i, 3);
    }
    // Set only once the data is complete. ImportShadingRecord copies mesh fields for types 4 to 7
    // alone, so the type has to be a mesh type for the samples to reach the bundle.
    out.type = 5;
    ImportMeshShading& mesh = out.mesh;
    mesh.BitsPerCoordinate = 32;
    mesh.BitsPerComponent = 8;
    mesh.BitsPerFlag = 0;
    mesh.VerticesPerRow = side;
    // The first four numbers undo the scaling done by put32, giving back the mapped positions; the
    // three 0 to 1 pairs turn the colour bytes into components.
    mesh.MeshDecode = {lox, hix, loy, hiy, 0, 1, 0, 1, 0, 1};
    mesh.ValuesPerVertex = 3;
    mesh.HasFunction = false;
    mesh.MeshData = std::move(data);
    return true;
}

// Runs fn with the context and the named dictionary of the key's
// resources (null when there is none).
template <class Result, class Fn>
Result WithResourceDict(TRuzuvAduDoc& doc, int32_t key, const char* kind, Result none, Fn&& fn) {
    // Stays as none only when the key names nothing. When resources exist without this dictionary,
    // fn still runs and must cope with null.
    Result result = none;
    WithImportPageResources(doc, key, [&](const ImportPageResources* found) {
        if (found) result = fn(found->context, found->context.DRKeyDict(found->resources, kind));
    });
    return result;
}

// name is filled as soon as the index is in range, even if the shading then cannot be read.
bool ShadingEntry(const PdfImpRes& ctx, const IPtr<IPdfDict>& shadings, int32_t i, std::string& name,
                  ImportShadingOut& out) {
    name.clear();
    out = ImportShadingOut{};
    if (!shadings || i < 0 || i >= shadings->Count()) return false;
    name = shadings->KeyAt(i);
    return ReadShadingObjH(&ctx, ctx.DR(shadings->ValAt(i)), out);
}

bool PatternEntry(const PdfImpRes& ctx, const IPtr<IPdfDict>& patterns, int32_t i, ImportPatternOut& out) {
    out = ImportPatternOut{};
    if (!patterns || i < 0 || i >= patterns->Count()) return false;
    out.name = patterns->KeyAt(i);
    IPtr<IPdfObj> value = ctx.DR(patterns->ValAt(i));
    IPtr<IPdfDict> dict = ctx.DRDict(value);
    if (!dict) return false;
    const int64_t type = PdfGetInt(dict->Get("PatternType"), 0);
    // Other types are recorded as 0 and fall through to the false at the end.
    out.patternType = type == 1 || type == 2 ? static_cast<int32_t>(type) : 0;
    // An array shorter than six leaves the default matrix in place.
    if (IPtr<IPdfArray> m = ctx.DRArr(dict->Get("Matrix")); m && m->Count() >= 6)
        for (int32_t k = 0; k < 6; ++k)
            out.matrix[static_cast<size_t>(k)] = PdfGetReal(ctx.DR(m->Items(k)), 0);
    if (type == 1) {
        // A tiling pattern needs content to paint, so a plain dictionary without a stream is
        // refused.
        if (!ctx.DRStream(value)) return false;
        out.content = ctx.DecodeStream(value);
        if (IPtr<IPdfArray> b = ctx.DRArr(dict->Get("BBox")); b && b->Count() >= 4)
            for (int32_t k = 0; k < 4; ++k)
                out.bbox[static_cast<size_t>(k)] = PdfGetReal(ctx.DR(b->Items(k)), 0);
        out.xStep = PdfGetReal(ctx.DRKey(dict, "XStep"), 0);
        out.yStep = PdfGetReal(ctx.DRKey(dict, "YStep"), 0);
        const int64_t paint = PdfGetInt(dict->Get("PaintType"), 1);
        out.paintType = paint < INT32_MIN || paint > INT32_MAX ? 1 : static_cast<int32_t>(paint);
        return true;
    }
    if (type == 2) {
        IPtr<IPdfObj> shading = ctx.DRKey(dict, "Shading");
        return shading && ReadShadingObjH(&ctx, shading, out.shading);
    }
    return false;
}

}  // namespace

bool ReadShadingObjH(const PdfImpRes* context, const IPtr<IPdfObj>& obj, ImportShadingOut& out) {
    // Reset first, so that a reused out carries nothing over from an earlier shading.
    out = ImportShadingOut{};
    if (!context) return false;
    const PdfImpRes& ctx = *context;
    IPtr<IPdfDict> dict = ctx.DRDict(obj);
    if (!dict) return false;
    const int64_t type = PdfGetInt(dict->Get("ShadingType"), 0);
    // Success reports type 5, not 1. Failure resets out as a whole, because the sampling may have
    // stopped midway.
    if (type == 1) {
        if (ReadFunctionBased(ctx, dict, out)) return true;
        out = ImportShadingOut{};
        return false;
    }
    if (type < 2 || type > 7) return false;
    // Must be set before ReadMesh, which looks at it to drop the flag width of a lattice.
    out.type = static_cast<int32_t>(type);
    out.coords = ImportNumArrH(&ctx, dict->Get("Coords"));
    if (type <= 3) {
        if (IPtr<IPdfArray> extend = ctx.DRArr(dict->Get("Extend")); extend && extend->Count() >= 2) {
            out.extendStart = PdfGetBool(ctx.DR(extend->Items(0)), false);
            out.extendEnd = PdfGetBool(ctx.DR(extend->Items(1)), false);
        }
        IPtr<IPdfObj> cs = ctx.DRKey(dict, "ColorSpace");
        const int32_t n = CSCompsH(&ctx, cs, 3);
        IPtr<IPdfObj> fn = ctx.DRKey(dict, "Function");
        if (!fn) return false;
        bool array = false;
        Functions fns = BuildFunctions(ctx, fn, array);
        const std::vector<double> domain = ImportNumArrH(&ctx, dict->Get("Domain"));
        // Without a usable /Domain the parameter runs from 0 to 1.
        const double t0 = domain.size() >= 2 ? domain[0] : 0;
        const double t1 = domain.size() >= 2 ? domain[1] : 1;
        out.ramp = SampleRamp(ctx, fns, array, t0, t1, cs, n);
        return true;
    }
    if (ReadMesh(ctx, obj, dict, out)) return true;
    // Only the ramp and the mesh are taken back; type and coords keep what was read.
    out.ramp.clear();
    out.mesh = ImportMeshShading{};
    return false;
}

// Consumes shading: its strings and vectors are moved out, so the caller must not use them
// afterwards without a reset.
RShading ImportShadingRecord(ImportShadingOut&& shading, std::string name) {
    RShading s;
    s.Name = std::move(name);
    s.ShadingType = shading.type;
    s.Coords = std::move(shading.coords);
    s.Ramp = std::move(shading.ramp);
    s.ExtendStart = shading.extendStart;
    s.ExtendEnd = shading.extendEnd;
    // The end colours come from the first and last ramp entries, bytes 0 to 2 and 765 to 767,
    // scaled so that 255 becomes 1.0. A mesh without a function has no ramp and keeps the record's
    // defaults.
    if (s.Ramp.size() >= 3 * kRampEntries) {
        for (size_t c = 0; c < 3; ++c) {
            s.Color0[c] = static_cast<uint8_t>(s.Ramp[c]) / 255.0;
            s.Color1[c] = static_cast<uint8_t>(s.Ramp[3 * (kRampEntries - 1) + c]) / 255.0;
        }
    }
    if (s.ShadingType >= 4 && s.ShadingType <= 7) {
        ImportMeshShading& m = shading.mesh;
        s.MeshData = std::move(m.MeshData);
        s.BitsPerCoordinate = m.BitsPerCoordinate;
        s.BitsPerComponent = m.BitsPerComponent;
        s.BitsPerFlag = m.BitsPerFlag;
        s.VerticesPerRow = m.VerticesPerRow;
        s.MeshDecode = std::move(m.MeshDecode);
        s.ValuesPerVertex = m.ValuesPerVertex;
        s.HasFunction = m.HasFunction;
        s.MeshTint = std::move(m.Tint);
        s.MeshTintOut = m.TintOut;
    }
    return s;
}

// Counts dictionary entries, readable or not, so GetImportPageShadingH may return false for an
// index below this count.
int32_t GetImportPageShadingCountH(TRuzuvAduDoc& doc, int32_t key) {
    return WithResourceDict(doc, key, "Shading", int32_t{0},
                            [](const PdfImpRes&, const IPtr<IPdfDict>& d) { return d ? d->Count() : 0; });
}

bool GetImportPageShadingH(TRuzuvAduDoc& doc, int32_t key, int32_t i, std::string& name,
                           ImportShadingOut& out) {
    // Cleared here as well as in ShadingEntry, which does not run when the key names nothing.
    name.clear();
    out = ImportShadingOut{};
    return WithResourceDict(doc, key, "Shading", false, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& d) {
        return ShadingEntry(ctx, d, i, name, out);
    });
}

void AddImportPageShadings(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle) {
    if (!doc) return;
    WithResourceDict(*doc, key, "Shading", 0, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& d) {
        if (!d) return 0;
        // Both are moved from and used again; ShadingEntry resets them on each pass. Entries that
        // cannot be read are skipped, so a position in the bundle need not equal the dictionary
        // index.
        std::string name;
        ImportShadingOut out;
        for (int32_t i = 0; i < d->Count(); ++i)
            if (ShadingEntry(ctx, d, i, name, out))
                bundle.Shadings.push_back(ImportShadingRecord(std::move(out), std::move(name)));
        return 0;
    });
}

int32_t GetImportPagePatternCountH(TRuzuvAduDoc& doc, int32_t key) {
    return WithResourceDict(doc, key, "Pattern", int32_t{0},
                            [](const PdfImpRes&, const IPtr<IPdfDict>& d) { return d ? d->Count() : 0; });
}

bool GetImportPagePatternH(TRuzuvAduDoc& doc, int32_t key, int32_t i, ImportPatternOut& out) {
    out = ImportPatternOut{};
    return WithResourceDict(doc, key, "Pattern", false, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& d) {
        return PatternEntry(ctx, d, i, out);
    });
}

// Fills p but does not append it; the caller does. For a shading pattern the shading is already in
// the bundle on return, so the caller should append p too. A tiling pattern without content gives
// false.
bool ImportPatternRecord(ImportPatternOut&& out, std::string name, RenderBundle& bundle, RPattern& p) {
    p = RPattern{};
    p.Name = std::move(name);
    p.PatternType = out.patternType;
    p.Matrix = out.matrix;
    if (out.patternType == 1) {
        if (out.content.empty()) return false;
        p.BBox = out.bbox;
        p.XStep = out.xStep;
        p.YStep = out.yStep;
        p.PaintType = out.paintType;
        p.Content = std::move(out.content);
        return true;
    }
    // The size before the append is the position the shading is about to take.
    p.ShadingIndex = static_cast<int32_t>(std::min<size_t>(bundle.Shadings.size(), INT32_MAX));
    // The number is that of the pattern being built: with three patterns in the bundle the name
    // ends in 3. Names stay distinct as long as each p is appended before the next call.
    bundle.Shadings.push_back(
        ImportShadingRecord(std::move(out.shading), "__ZorPatSh" + std::to_string(bundle.Patterns.size())));
    return true;
}

// For callers that already hold a context and a dictionary; it takes no lock itself.
bool ReadImportPatternEntryH(const PdfImpRes& ctx, const IPtr<IPdfDict>& patterns, int32_t i,
                             ImportPatternOut& out) {
    return PatternEntry(ctx, patterns, i, out);
}

void AddImportPagePatterns(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle) {
    if (!doc) return;
    // The fonts, images and forms of tiling cells are read while the source
    // is open and entered into the bundle after it, as those of forms are.
    std::vector<std::pair<size_t, ImportFormPrivateRes>> cellResources;
    // Follows the key ranges of WithImportPageResources: keys below -1 read the pool, the others
    // only when no import file is open.
    const bool usePool = key < -1 || !ImportStateOf(*doc).IsOpen();
    WithResourceDict(*doc, key, "Pattern", 0, [&](const PdfImpRes& ctx, const IPtr<IPdfDict>& d) {
        if (!d) return 0;
        ImportPatternOut out;
        for (int32_t i = 0; i < d->Count(); ++i) {
            if (!PatternEntry(ctx, d, i, out)) continue;
            RPattern p;
            std::string name = std::move(out.name);
            if (!ImportPatternRecord(std::move(out), std::move(name), bundle, p)) continue;
            if (p.PatternType == 1) {
                // The entry is looked up again because ImportPatternOut does not carry the
                // pattern's /Resources.
                IPtr<IPdfDict> pattern = ctx.DRDict(ctx.DR(d->ValAt(i)));
                if (IPtr<IPdfDict> own = pattern ? ctx.DRKeyDict(pattern, "Resources") : nullptr) {
                    ImportFormPrivateRes record;
                    HarvestFormPrivateResH(doc, ctx, own, p.Content, record, 0, usePool);
                    // The current size is the position p takes when it is appended just below. A
                    // position is kept, not a pointer, because the vector may move its elements as
                    // it grows.
                    cellResources.emplace_back(bundle.Patterns.size(), std::move(record));
                }
            }
            bundle.Patterns.push_back(std::move(p));
        }
        return 0;
    });
    for (auto& [position, record] : cellResources) {
        // The cell's resources are attached to a form that carries its
        // content under a name no content uses; the renamed content goes
        // back to the pattern.
        RForm carrier;
        carrier.Name = "__ZorPatFm" + std::to_string(position);
        carrier.Content = bundle.Patterns[position].Content;
        carrier.PrivateResAttached = true;
        bundle.Forms.push_back(std::move(carrier));
        // Held as an index so that it stays valid if attaching resources appends further forms.
        const size_t k = bundle.Forms.size() - 1;
        AttachFormPrivateResH(doc, key, bundle, k, record);
        bundle.Patterns[position].Content = std::move(bundle.Forms[k].Content);
        // Only the content is emptied. The form itself stays, since removing it would shift the
        // position of any form added after it.
        bundle.Forms[k].Content.clear();
    }
}

}  // namespace zorva
