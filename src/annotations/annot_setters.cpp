/*
 * Changes annotation records in one of two ways: by writing a typed field and pushing a change id,
 * or by building a PDF object and appending it to the record's extra entries. Entries pile up
 * under the same key and the newest counts, so the order of calls decides the result. Moving an
 * imported annotation also rescales the geometry copied from its source dictionary, so that points
 * and strokes follow the new rectangle. Numeric choices are looked up in small name tables; an
 * index out of range gives a default name in some setters and a refusal in others.
 */
#include "annotations/annot_setters.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "annotations/annot_codes.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/imported_objects.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// Change ids the writer follows for the record's own properties.
constexpr int32_t kChangeInteriorColor = 0;
constexpr int32_t kChangeColor = 1;
constexpr int32_t kChangeBorderStyle = 2;
constexpr int32_t kChangeFlags = 3;
constexpr int32_t kChangeOpenState = 4;

// Imported geometry that follows a moved annotation, in the order appended.
constexpr std::string_view kAnchored[] = {"QuadPoints", "L", "Vertices", "InkList", "CL"};

// Geometry arrays nest two deep in practice (InkList); anything deeper is
// not geometry and is refused rather than walked without bound.
constexpr int kMaxGeometryDepth = 16;

Annot* Find(TRuzuvAduDoc& doc, uint32_t handle) { return doc.Part<Annotations>().FindAnnotH(handle); }

// Extra entries are appended, never replaced: the writer lets the last one win.
bool Append(TRuzuvAduDoc& doc, uint32_t handle, std::string_view key, IPtr<IPdfObj> value) {
    Annot* a = Find(doc, handle);
    // Callers build the value before the handle is checked, so for an unknown handle the object is
    // simply dropped and no record changes.
    if (!a) return false;
    a->extras.emplace_back(std::string(key), std::move(value));
    return true;
}

// The same test as in AnnotTypeOf; the two have to agree on what a link is.
bool IsLink(const Annot& a) { return a.kind == kAnnotLink || a.subtype == "Link"; }

template <size_t N>
std::string_view Pick(const std::string_view (&names)[N], int32_t index, std::string_view fallback) {
    // The bound comes from the array itself, so adding a name widens the accepted range. Callers
    // that pass an empty fallback use it to recognise a bad index.
    return index >= 0 && static_cast<size_t>(index) < N ? names[static_cast<size_t>(index)] : fallback;
}

IPtr<IPdfArray> RealArray(const std::vector<double>& values) {
    IPtr<IPdfArray> out = PdfArray();
    for (double v : values) out->Add(PdfReal(v));
    return out;
}

IPtr<IPdfObj> MapGeometry(const IPdfArray& in, const std::array<double, 4>& from,
                          const std::array<double, 4>& to, double sx, double sy, int depth) {
    // The outermost array has depth 0, so 17 levels pass and the next one is refused.
    if (depth > kMaxGeometryDepth) return nullptr;
    IPtr<IPdfArray> out = PdfArray();
    size_t numbers = 0;
    for (int32_t i = 0; i < in.Count(); ++i) {
        IPtr<IPdfObj> item = in.Items(i);
        const PdfObjKind kind = item ? item->Kind() : PdfObjKind::Null;
        if (kind == PdfObjKind::Int || kind == PdfObjKind::Real) {
            const double v = PdfGetReal(item, 0);
            // Numbers alternate between x and y, each taken relative to the old corner, scaled and
            // moved to the new one. If the x range 100 to 200 becomes 300 to 500, sx is 2 and x
            // 150 maps to (150 - 100) * 2 + 300 = 400.
            out->Add(PdfReal(numbers % 2 == 0 ? (v - from[0]) * sx + to[0] : (v - from[1]) * sy + to[1]));
            ++numbers;
        } else if (kind == PdfObjKind::Array) {
            // Each nested array counts its numbers afresh, so every stroke of an InkList starts
            // with an x again.
            IPtr<IPdfObj> nested =
                MapGeometry(*static_cast<IPdfArray*>(item.get()), from, to, sx, sy, depth + 1);
            // One entry that cannot be mapped rejects the whole geometry; a half-mapped array is
            // never returned.
            if (!nested) return nullptr;
            out->Add(nested);
        } else {
            return nullptr;
        }
    }
    return out;
}

}  // namespace

bool SetAnnotBorderStyleH(TRuzuvAduDoc& doc, uint32_t annot, int32_t style) {
    static constexpr std::string_view kLetters[] = {"S", "B", "I", "U", "D"};
    Annot* a = Find(doc, annot);
    if (!a) return false;
    // Style 4 gives "D"; an index outside 0 to 4 gives "S".
    a->borderStyle = std::string(Pick(kLetters, style, "S"));
    a->pushMut(kChangeBorderStyle);
    return true;
}

bool SetAnnotFlagsH(TRuzuvAduDoc& doc, uint32_t annot, int32_t flags) {
    Annot* a = Find(doc, annot);
    if (!a) return false;
    // Without this mark the stored flags are ignored: GetAnnotFlagsCur reports 4 for a record that
    // has none.
    a->hasFlags = true;
    a->flags = static_cast<uint32_t>(flags);
    a->pushMut(kChangeFlags);
    return true;
}

bool SetAnnotFlagsCur(TRuzuvAduDoc& doc, uint32_t flags) {
    const uint32_t current = doc.Part<Annotations>().currentAnnot;
    // Nothing created yet is not a failure: there is simply nothing to set.
    if (current == 0) return true;
    // SetAnnotFlagsH casts the value back to unsigned, so all 32 bits arrive unchanged.
    return SetAnnotFlagsH(doc, current, static_cast<int32_t>(flags));
}

bool SetAnnotOpenStateH(TRuzuvAduDoc& doc, uint32_t annot, bool open) {
    Annot* a = Find(doc, annot);
    if (!a) return false;
    // Tells a state set to closed apart from one that was never set, as openState is false in the
    // first case too.
    a->hasOpenState = true;
    a->openState = open;
    a->pushMut(kChangeOpenState);
    return true;
}

bool SetAnnotColorTypeH(TRuzuvAduDoc& doc, uint32_t annot, int32_t colorType, PackedColor color) {
    Annot* a = Find(doc, annot);
    if (!a) return false;
    if (a->subtype == "FreeText") {
        // A free text shows its colour through the text colour of its
        // default appearance, not through C or IC.
        std::string da = "/Helv 12 Tf";
        // Red sits in the lowest byte, so shifts 0, 8 and 16 yield the operands of rg in the order
        // it expects. The colour 0x0000FF gives the components 1, 0, 0.
        for (int shift = 0; shift <= 16; shift += 8)
            da += " " + FloatToStrInv(static_cast<double>((color >> shift) & 0xFFu) / 255.0);
        da += " rg";
        a->extras.emplace_back("DA", PdfLitStr(da));
        return true;
    }
    // Notes and attachments have no interior: any colour type sets C.
    if (a->subtype == "Text" || a->subtype == "FileAttachment" || colorType != 0) {
        a->hasColor = true;
        a->color = color;
        a->pushMut(kChangeColor);
    } else {
        a->hasInteriorColor = true;
        a->interiorColor = color;
        a->pushMut(kChangeInteriorColor);
    }
    return true;
}

bool SetAnnotBorderEffectH(TRuzuvAduDoc& doc, uint32_t annot, int32_t intensity) {
    IPtr<IPdfDict> be = PdfDict();
    if (intensity < 1) {
        be->Put("S", PdfNameObj("S"));
    } else {
        be->Put("S", PdfNameObj("C"));
        be->Put("I", PdfInt(intensity));
    }
    return Append(doc, annot, "BE", be);
}

bool SetAnnotBorderWidthH(TRuzuvAduDoc& doc, uint32_t annot, double width) {
    Annot* a = Find(doc, annot);
    if (!a) return false;
    // A link takes its width as the third number of Border, after two corner radii of 0; other
    // annotations take it as W in a BS dictionary.
    if (IsLink(*a)) {
        IPtr<IPdfArray> border = PdfArray();
        border->Add(PdfInt(0));
        border->Add(PdfInt(0));
        border->Add(PdfReal(width));
        a->extras.emplace_back("Border", border);
    } else {
        IPtr<IPdfDict> bs = PdfDict();
        bs->Put("W", PdfReal(width));
        a->extras.emplace_back("BS", bs);
    }
    return true;
}

bool SetAnnotHighlightModeH(TRuzuvAduDoc& doc, uint32_t annot, int32_t mode) {
    static constexpr std::string_view kModes[] = {"N", "I", "O", "P", "T"};
    // An index outside the table writes "I", which is also what PDF assumes when H is absent.
    return Append(doc, annot, "H", PdfNameObj(std::string(Pick(kModes, mode, "I"))));
}

bool SetAnnotIconH(TRuzuvAduDoc& doc, uint32_t annot, int32_t icon) {
    // An index outside 0 to 6 writes "Comment".
    return Append(doc, annot, "Name", PdfNameObj(std::string(NoteIconName(icon))));
}

bool SetAnnotLineEndStyleH(TRuzuvAduDoc& doc, uint32_t annot, int32_t start, int32_t end) {
    IPtr<IPdfArray> le = PdfArray();
    // The order matters: the first name belongs to the start of the line, the second to its end.
    // Codes 4 and 5 write "Diamond" and "OpenArrow", and an unknown code writes "None", so the
    // array always has two names.
    le->Add(PdfNameObj(std::string(LineEndingName(start))));
    le->Add(PdfNameObj(std::string(LineEndingName(end))));
    return Append(doc, annot, "LE", le);
}

bool SetAnnotOpacityH(TRuzuvAduDoc& doc, uint32_t annot, double opacity) {
    return Append(doc, annot, "CA", PdfReal(opacity));
}

bool SetAnnotOrFieldDateH(TRuzuvAduDoc& doc, uint32_t handle, bool isField, int32_t dateKey, uint32_t value) {
    // Field dates are not kept on annotation records.
    if (isField) return false;
    static constexpr std::string_view kKeys[] = {"CreationDate", "ModDate"};
    // The value right-aligned in ten places after "D:", whatever the host's locale.
    const std::string date = Format("D:%10.0f", {static_cast<double>(value)});
    return Append(doc, handle, Pick(kKeys, dateKey, "Date"), PdfLitStr(date));
}

bool SetAnnotLineDashH(TRuzuvAduDoc& doc, uint32_t annot, const float* values, uint32_t count) {
    // A null pointer is accepted only with count 0, which gives an empty dash array.
    if (!values && count != 0) return false;
    IPtr<IPdfArray> dash = PdfArray();
    for (uint32_t i = 0; i < count; ++i) dash->Add(PdfReal(values[i]));
    IPtr<IPdfDict> bs = PdfDict();
    // Here "D" is the value that selects the dashed style; the D key below holds the pattern,
    // which applies only under that style.
    bs->Put("S", PdfNameObj("D"));
    bs->Put("D", dash);
    return Append(doc, annot, "BS", bs);
}

bool SetAnnotQuadPointsH(TRuzuvAduDoc& doc, uint32_t annot, const float* values, uint32_t pointCount) {
    Annot* a = Find(doc, annot);
    // Refusing zero points also protects the bounding box below, where the minimum and maximum of
    // empty vectors could not be dereferenced.
    if (!a || !values || pointCount == 0) return false;
    const DrawingState& state = doc.Part<Drawing>().state;
    const Matrix6& m = state.matrix;
    const bool identity = m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
    // Top-down points are flipped only when no matrix is set: a matrix
    // carries its own orientation.
    const bool flip = state.pageCoordMode == 1 && identity;
    const double height = CurrentPageHeight(doc);
    const size_t n = pointCount;
    std::vector<double> xs(n);
    std::vector<double> ys(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = values[2 * i];
        // On a page 800 high, a top-down y of 100 becomes 700.
        const double y = flip ? height - values[2 * i + 1] : values[2 * i + 1];
        // The six numbers are a PDF matrix with the translation in the last two. A pure shift by
        // 10 and 20 takes the point (5, 5) to (15, 25).
        xs[i] = m[0] * x + m[2] * y + m[4];
        ys[i] = m[1] * x + m[3] * y + m[5];
    }
    const bool link = IsLink(*a);
    IPtr<IPdfArray> quads = PdfArray();
    const auto add = [&](size_t i) {
        quads->Add(PdfReal(xs[i]));
        quads->Add(PdfReal(ys[i]));
    };
    for (size_t i = 0; i < n;) {
        // Links take their corners in the order 0, 1, 3, 2 of the host's
        // quadrilateral, other markup as given.
        if (link && i + 3 < n) {
            add(i);
            add(i + 1);
            add(i + 3);
            add(i + 2);
            i += 4;
        } else {
            add(i);
            ++i;
        }
    }
    // A link's rectangle reaches one unit beyond its points on every side. The points themselves
    // are written without the margin.
    const double margin = link ? 1 : 0;
    const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
    const auto [minY, maxY] = std::minmax_element(ys.begin(), ys.end());
    a->extras.emplace_back("QuadPoints", quads);
    // The rectangle is rebuilt from the transformed points, so it encloses the quadrilaterals just
    // written.
    a->extras.emplace_back("Rect",
                           RealArray({*minX - margin, *minY - margin, *maxX + margin, *maxY + margin}));
    return true;
}

bool SetAnnotStringH2(TRuzuvAduDoc& doc, uint32_t annot, int32_t key, const std::string& text) {
    static constexpr std::string_view kKeys[] = {"T", "Contents", "NM", "Subj", "DS", "RC"};
    // An unknown key ends up as "Contents" here, while SetAnnotStrPropH refuses it. The two tables
    // also differ in order: key 0 is "T" here and "Contents" there.
    return Append(doc, annot, Pick(kKeys, key, "Contents"), PdfLitStr(text));
}

bool SetAnnotSubjectH(TRuzuvAduDoc& doc, uint32_t annot, const std::string& text) {
    return Append(doc, annot, "Subj", PdfLitStr(text));
}

bool SetAnnotIntPropH(TRuzuvAduDoc& doc, uint32_t annot, int32_t key, int32_t value) {
    static constexpr std::string_view kKeys[] = {"F", "StructParent", "Rotate"};
    const std::string_view name = Pick(kKeys, key, "");
    // Stops a bad key before anything is appended, so no entry with an empty name reaches the
    // record.
    if (name.empty()) return false;
    return Append(doc, annot, name, PdfInt(value));
}

bool SetAnnotDblPropH(TRuzuvAduDoc& doc, uint32_t annot, int32_t key, double value) {
    // These keys differ only in case, and PDF names are case sensitive, so they are two separate
    // entries.
    static constexpr std::string_view kKeys[] = {"CA", "ca"};
    const std::string_view name = Pick(kKeys, key, "");
    if (name.empty()) return false;
    return Append(doc, annot, name, PdfReal(value));
}

bool SetAnnotStrPropH(TRuzuvAduDoc& doc, uint32_t annot, int32_t key, const std::string& text) {
    static constexpr std::string_view kKeys[] = {"Contents", "T", "NM", "Subj"};
    const std::string_view name = Pick(kKeys, key, "");
    if (name.empty()) return false;
    return Append(doc, annot, name, PdfLitStr(text));
}

bool ChangeAnnotNameH(TRuzuvAduDoc& doc, uint32_t annot, const std::string& name) {
    // GetAnnotFullH prefers this entry to a name the record already has, unless the new name is
    // empty.
    return Append(doc, annot, "NM", PdfLitStr(name));
}

bool ChangeLinkAnnotH(TRuzuvAduDoc& doc, uint32_t annot, const std::string& uri) {
    // The action is built complete because a newer entry takes the place of the older one as a
    // whole; nothing is merged from it.
    IPtr<IPdfDict> action = PdfDict();
    action->Put("Type", PdfNameObj("Action"));
    action->Put("S", PdfNameObj("URI"));
    action->Put("URI", PdfLitStr(uri));
    return Append(doc, annot, "A", action);
}

bool ChangeAnnotPosH(TRuzuvAduDoc& doc, uint32_t annot, double x, double y, double width, double height) {
    Annot* a = Find(doc, annot);
    if (!a) return false;
    const std::array<double, 4> rect = ComputeAnnotRect(doc, x, y, width, height);
    a->rect = rect;
    // An imported appearance is then drawn at this rectangle, not at /Rect.
    a->rectSet = true;
    // A record that was not imported is finished with its typed rectangle. The steps below serve
    // geometry copied from another file's dictionary.
    if (!a->imported) return true;
    a->extras.emplace_back("Rect", RealArray({rect[0], rect[1], rect[2], rect[3]}));
    a->moved = true;
    // The copied dictionary lives in the import pool: its references carry
    // pool numbers.
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    IPtr<IPdfDict> source = DynamicIPtrCast<IPdfDict>(a->sourceDict);
    // From here on the early exits return true: the new rectangle is already stored, and only the
    // mapping of dependent geometry is left out.
    if (!source) return true;
    IPtr<IPdfArray> old = DynamicIPtrCast<IPdfArray>(pool.Lookup(source->Get("Rect")));
    // Fewer than four numbers give no old rectangle to scale from.
    if (!old || old->Count() <= 3) return true;
    // Always from the geometry as imported, so moving twice does not
    // compound the mapping.
    std::array<double, 4> from{};
    for (int32_t i = 0; i < 4; ++i) from[static_cast<size_t>(i)] = PdfGetReal(pool.Lookup(old->Items(i)), 0);
    for (std::string_view key : kAnchored) {
        const std::string name(key);
        if (!source->HasKey(name)) continue;
        // Geometry that cannot be mapped comes back null and gets no new entry; the remaining keys
        // are still processed.
        if (IPtr<IPdfObj> mapped = MapImportedAnnotGeometry(pool.Lookup(source->Get(name)), from, rect))
            a->extras.emplace_back(name, std::move(mapped));
    }
    return true;
}

IPtr<IPdfObj> MapImportedAnnotGeometry(const IPtr<IPdfObj>& object, const std::array<double, 4>& oldRect,
                                       const std::array<double, 4>& newRect) {
    const auto* array =
        object && object->Kind() == PdfObjKind::Array ? dynamic_cast<IPdfArray*>(object.get()) : nullptr;
    if (!array) return nullptr;
    const double oldWidth = oldRect[2] - oldRect[0];
    const double oldHeight = oldRect[3] - oldRect[1];
    // A side of zero length cannot be divided by. Scale 1 then shifts the points with the corner
    // and keeps their distances: with an old width of 0, a point 5 right of the old left edge ends
    // up 5 right of the new one.
    const double sx = oldWidth != 0 ? (newRect[2] - newRect[0]) / oldWidth : 1;
    const double sy = oldHeight != 0 ? (newRect[3] - newRect[1]) / oldHeight : 1;
    return MapGeometry(*array, oldRect, newRect, sx, sy, 0);
}

}  // namespace zorva
