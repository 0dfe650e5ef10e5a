// Annotation appearances: a template the host drew, or a form generated
// from the record, referenced as /AP /N. Generated forms are written just
// before their annotation; the two fonts they share come after the last one.

#include <algorithm>
#include <cmath>
#include <string>

#include "annotations/annot.h"
#include "annotations/annot_codes.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "foundation/number_text.h"
#include "serializer/annot_entries.h"
#include "serializer/appearance_gen.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// What the frame needs besides the generator's content.
struct Generated {
    // Filled first, as the generators draw to its size and colour.
    AppearanceBox box;
    AppearanceContent content;
    double opacity = 1;
    // True only for an opacity from 0 up to but not including 1, the range in which a graphics
    // state has to be written for it.
    bool opacityApplies = false;
};

// The rectangle as the dictionary holds it (an extra entry may have replaced
// it), else the record's; origin at its lower left, each side at least 1.
AppearanceBox BoxOf(const Annot& a, const IPdfDict& dict) {
    // The record's rectangle stands unless /Rect is an array of at least four items; a shorter
    // array is ignored as a whole rather than mixed with the record's numbers.
    std::array<double, 4> r = a.rect;
    const IPtr<IPdfObj> entry = dict.Get("Rect");
    if (entry && entry->Kind() == PdfObjKind::Array) {
        const auto* rect = dynamic_cast<const IPdfArray*>(entry.get());
        if (rect->Count() >= 4)
            for (int32_t i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = PdfGetReal(rect->Items(i), 0);
    }
    AppearanceBox box;
    // The corners may come in either order: [100 50 20 10] gives origin 20, 10 and size 80 by 40.
    box.ox = std::min(r[0], r[2]);
    box.oy = std::min(r[1], r[3]);
    box.w = std::fabs(r[2] - r[0]);
    box.h = std::fabs(r[3] - r[1]);
    // Written as a negated test so that a NaN side, for which every comparison is false, becomes 1
    // as well as a zero one.
    if (!(box.w > 0)) box.w = 1;
    if (!(box.h > 0)) box.h = 1;
    // The colour comes from the record and not from /C in the dictionary. Red sits in the lowest
    // byte, so 0x0080FF gives red 1, green 0.502 and blue 0.
    if (a.hasColor) {
        box.r = (a.color & 0xFF) / 255.0;
        box.g = ((a.color >> 8) & 0xFF) / 255.0;
        box.b = ((a.color >> 16) & 0xFF) / 255.0;
    }
    return box;
}

// The record's kind decides first, and the subtype counts only for kinds without a case. An
// imported record of subtype Stamp therefore gets the plain box, while an imported Text one gets
// the note icon.
AppearanceContent Dispatch(const Annot& a, const IPdfDict& dict, const AppearanceBox& box) {
    switch (a.kind) {
        case kAnnotLine:
            return LineAppearance(a, dict, box);
        case kAnnotTextMarkup:
            return TextMarkupAppearance(a, dict, box);
        case kAnnotFreeText:
            return FreeTextAppearance(a, dict, box);
        case kAnnotStamp:
            return StampAppearance(a, dict, box);
        case kAnnotFileAttachment:
            return FileAttachmentIconAppearance(a, dict, box);
        default:
            // The icon goes by subtype: review notes draw it too, and a
            // record of another subtype gets the plain box.
            return a.subtype == "Text" ? NoteIconAppearance(a, dict, box) : FallbackBoxAppearance(box);
    }
}

// Box, content and opacity of the record's appearance; the content carries
// the /GSa selection when the opacity needs one.
Generated Generate(const Annot& a, const IPdfDict& dict) {
    // The dictionary must already hold its final entries, since the box comes from its /Rect and
    // the opacity from its /CA. The box has to be known before the content is drawn.
    Generated g;
    g.box = BoxOf(a, dict);
    g.content = Dispatch(a, dict, g.box);
    g.opacity = dict.HasKey("CA") ? PdfGetReal(dict.Get("CA"), 1) : 1;
    // An opacity of 0 still applies, while 1 or a value outside the range needs no graphics state
    // and is treated as opaque.
    g.opacityApplies = g.opacity >= 0 && g.opacity < 1;
    // The selection goes in front so that it covers all the drawing after it. Multiply content is
    // left alone, because AddAnnotAppearance registers its state as /GS0 and puts the opacity
    // there.
    if (!g.content.multiply && g.opacityApplies) g.content.text.insert(0, "/GSa gs\n");
    return g;
}

IPtr<IPdfArray> Reals(std::initializer_list<double> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (double v : values) array->Add(PdfReal(v));
    return array;
}

// Unpacks in the same byte order as BoxOf, lowest byte first, into the 0 to 1 range that /C and
// /IC use.
IPtr<IPdfArray> RgbArray(PackedColor c) {
    return Reals({(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0});
}

void PutText(IPdfDict& dict, const char* key, const std::string& text) {
    if (!text.empty()) dict.Put(key, PdfLitStr(text));
}

// The entries the generators read, as the annotation writer puts them for
// the record's kind; then the setters' changes and extra entries.
IPtr<IPdfDict> StandaloneDict(const Annot& a) {
    // Built in layers, where a later Put may replace an earlier value: base entries, entries by
    // kind, colours and border, then changes and extras. Generate relies on seeing the end result.
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Type", PdfNameObj("Annot"));
    // An imported record starts from its source's entries instead of from the record's fields. If
    // the source is absent or not a dictionary, no /Rect is put here, and BoxOf can still fall
    // back to the record's rectangle.
    if (a.kind == kAnnotImported) {
        const IPtr<IPdfObj>& source = a.sourceDict;
        if (source && source->Kind() == PdfObjKind::Dict) {
            const auto* copied = dynamic_cast<const IPdfDict*>(source.get());
            for (int32_t i = 0; i < copied->Count(); ++i) dict->Put(copied->KeyAt(i), copied->ValAt(i));
        }
    } else {
        dict->Put("Rect", Reals({a.rect[0], a.rect[1], a.rect[2], a.rect[3]}));
    }
    // The kinds for which a border width is put as /BS; for others the width is left out even when
    // the record has one.
    const bool hasBorder = a.kind == kAnnotCircle || a.kind == kAnnotSquare || a.kind == kAnnotInk ||
                           a.kind == kAnnotLine || a.kind == kAnnotPolygon || a.kind == kAnnotPolyLine ||
                           a.kind == kAnnotSvgSquare;
    switch (a.kind) {
        case kAnnotLine: {
            IPtr<IPdfArray> line = PdfArray();
            // /L takes two points, so at most four numbers are used; a record with fewer gives a
            // shorter array.
            for (size_t i = 0; i < a.points.size() && i < 4; ++i) line->Add(PdfReal(a.points[i]));
            dict->Put("L", line);
            IPtr<IPdfArray> endings = PdfArray();
            endings->Add(PdfNameObj(std::string(LineEndingName(a.lineEndStart))));
            endings->Add(PdfNameObj(std::string(LineEndingName(a.lineEndEnd))));
            dict->Put("LE", endings);
            break;
        }
        case kAnnotTextMarkup: {
            const std::array<double, 4>& r = a.rect;
            // The corners go upper left, upper right, lower left, lower right. A rectangle of 10
            // 20 110 40 gives 10 40 110 40 10 20 110 20.
            dict->Put("QuadPoints", Reals({r[0], r[3], r[2], r[3], r[0], r[1], r[2], r[1]}));
            break;
        }
        case kAnnotFreeText:
            dict->Put("Contents", PdfLitStr(a.contents));
            dict->Put("DA", PdfLitStr("/Helv 12 Tf 0 g"));
            // A negative quadding means unset and leaves /Q out.
            if (a.quadding >= 0) dict->Put("Q", PdfInt(a.quadding));
            break;
        case kAnnotStamp:
            dict->Put("Name", PdfNameObj(a.stampName.empty() ? "Draft" : a.stampName));
            break;
        case kAnnotText:
            dict->Put("Name", PdfNameObj(a.iconName.empty() ? "Note" : a.iconName));
            break;
        case kAnnotFileAttachment:
            dict->Put("Name", PdfNameObj(a.iconName.empty() ? "PushPin" : a.iconName));
            break;
        default:
            break;
    }
    // Imported records keep the colours, border and contents of their source, so the record's
    // fields are not laid over them here.
    if (a.kind != kAnnotImported) {
        if (a.hasColor) dict->Put("C", RgbArray(a.color));
        if (a.hasInteriorColor) dict->Put("IC", RgbArray(a.interiorColor));
        if (hasBorder && a.hasBorderWidth) {
            IPtr<IPdfDict> bs = PdfDict();
            bs->Put("W", PdfReal(a.borderWidth));
            dict->Put("BS", bs);
        }
        // Free text has put its /Contents above, even when empty; for other kinds an empty text
        // adds no key.
        if (a.kind != kAnnotFreeText) PutText(*dict, "Contents", a.contents);
    }
    // These two come last because they may replace entries put above. Apart from an imported
    // source, they are also the only place /CA can come from here.
    ApplyAnnotChanges(a, *dict);
    ApplyAnnotExtras(a, *dict);
    return dict;
}

}  // namespace

AppearanceContent FallbackBoxAppearance(const AppearanceBox& box) {
    AppearanceContent c;
    // The one-unit stroke is centred on its path, so the rectangle is inset by half a unit to keep
    // the line inside the box: a box of 100 by 20 draws 99 by 19 at 0.5, 0.5.
    c.text = "q\n0.6 0.6 0.6 RG 1 w\n0.5 0.5 " + ContentNum(box.w - 1) + " " + ContentNum(box.h - 1) +
             " re S\nQ\n";
    return c;
}

bool GenerateStandaloneAppearance(const Annot& a, StandaloneAppearance& out) {
    // Returns before touching the output, so on false the caller's structure is as it was.
    if (!a.wantsDefaultAP || a.apTemplate > 0) return false;
    const IPtr<IPdfDict> dict = StandaloneDict(a);
    Generated g = Generate(a, *dict);
    out.content = std::move(g.content.text);
    out.ox = g.box.ox;
    out.oy = g.box.oy;
    out.w = g.box.w;
    out.h = g.box.h;
    out.multiply = g.content.multiply;
    out.opacityApplies = g.opacityApplies;
    out.opacity = g.opacity;
    out.usesHelv = g.content.usesHelv;
    // Limited to stamps to match AddAnnotAppearance, which lists TiBo in the resources of stamps
    // only.
    out.usesTiBo = g.content.usesTiBo && a.kind == kAnnotStamp;
    return true;
}

// The caller's dictionary must be complete except for /AP, as Generate reads it.
void DocSerializer::AddAnnotAppearance(size_t index, IPdfDict& dict) {
    const Annot& a = doc_.Part<Annotations>().table[index];
    if (a.apTemplate > 0) {
        // A template counts only if it is found and has an object number; otherwise control falls
        // through, and a form is generated if the record wants one.
        const int32_t t = doc_.Part<GraphicsResources>().FindTemplateH(a.apTemplate);
        if (t >= 0 && static_cast<size_t>(t) < templateNums_.size() &&
            templateNums_[static_cast<size_t>(t)] != 0) {
            IPtr<IPdfDict> ap = PdfDict();
            ap->Put("N", PdfRef(templateNums_[static_cast<size_t>(t)], 0));
            dict.Put("AP", ap);
            return;
        }
    }
    if (!a.wantsDefaultAP) return;

    const uint32_t num = xref_.AllocObj();
    Generated g = Generate(a, dict);
    // The shared fonts get their numbers at first use, and later annotations reuse them. Zero
    // means no form has needed the font so far.
    if (g.content.usesHelv && helvApFontNum_ == 0) helvApFontNum_ = xref_.AllocObj();
    if (g.content.usesTiBo && tiboApFontNum_ == 0) tiboApFontNum_ = xref_.AllocObj();
    const bool helv = g.content.usesHelv && helvApFontNum_ != 0;
    const bool tibo = a.kind == kAnnotStamp && tiboApFontNum_ != 0;

    IPtr<IPdfStreamObj> form = PdfStreamObj();
    form->Put("Type", PdfNameObj("XObject"));
    form->Put("Subtype", PdfNameObj("Form"));
    IPtr<IPdfArray> bbox = PdfArray();
    // The form's space starts at 0, 0 whatever the place on the page; the viewer maps this box
    // onto the annotation's /Rect.
    bbox->Add(PdfInt(0));
    bbox->Add(PdfInt(0));
    bbox->Add(PdfReal(g.box.w));
    bbox->Add(PdfReal(g.box.h));
    form->Put("BBox", bbox);
    if (g.content.multiply || g.opacityApplies || helv || tibo) {
        IPtr<IPdfDict> resources = PdfDict();
        if (g.content.multiply || g.opacityApplies) {
            IPtr<IPdfDict> state = PdfDict();
            state->Put("Type", PdfNameObj("ExtGState"));
            if (g.content.multiply) {
                state->Put("BM", PdfNameObj("Multiply"));
                // Multiply content needs its state even when opaque, so ca is then 1; with a /CA
                // of 0.5 both ca and CA become 0.5.
                state->Put("ca", PdfReal(g.opacityApplies ? g.opacity : 1));
                if (g.opacityApplies) state->Put("CA", PdfReal(g.opacity));
            } else {
                state->Put("CA", PdfReal(g.opacity));
                state->Put("ca", PdfReal(g.opacity));
            }
            IPtr<IPdfDict> states = PdfDict();
            // The name must be the one the content selects: /GSa is what Generate puts in front of
            // content that is not multiplied.
            states->Put(g.content.multiply ? "GS0" : "GSa", state);
            resources->Put("ExtGState", states);
        }
        if (helv || tibo) {
            IPtr<IPdfDict> fonts = PdfDict();
            if (helv) fonts->Put("Helv", PdfRef(helvApFontNum_, 0));
            if (tibo) fonts->Put("TiBo", PdfRef(tiboApFontNum_, 0));
            resources->Put("Font", fonts);
        }
        form->Put("Resources", resources);
    }
    form->SetData(g.content.text.data(), g.content.text.size());
    WriteObj(num, form);

    IPtr<IPdfDict> ap = PdfDict();
    ap->Put("N", PdfRef(num, 0));
    dict.Put("AP", ap);
}

void DocSerializer::WriteAppearanceFonts() {
    auto font = [](const char* baseFont) {
        IPtr<IPdfDict> f = PdfDict();
        f->Put("Type", PdfNameObj("Font"));
        f->Put("Subtype", PdfNameObj("Type1"));
        f->Put("BaseFont", PdfNameObj(baseFont));
        f->Put("Encoding", PdfNameObj("WinAnsiEncoding"));
        return f;
    };
    // Must run after the last annotation, since AddAnnotAppearance may still allocate numbers
    // until then. Both are standard Type 1 fonts, so no widths, descriptor or font file go with
    // them.
    if (tiboApFontNum_ != 0) WriteObj(tiboApFontNum_, font("Times-Bold"));
    if (helvApFontNum_ != 0) WriteObj(helvApFontNum_, font("Helvetica"));
}

}  // namespace zorva
