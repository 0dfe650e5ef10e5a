// 3D annotations: the artwork stream with its views, the script run when
// the artwork is instantiated, and the activation dictionary.

#include <array>
#include <string_view>

#include "annotations/annot.h"
#include "annotations/media_annots.h"
#include "document/doc.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Indexed by the view's renderMode, so the order is part of the meaning: 6 selects Solid.
// Inserting or sorting names would change the mode of existing codes.
constexpr std::array<std::string_view, 15> kRenderModes{"BoundingBox",
                                                        "HiddenWireframe",
                                                        "Illustration",
                                                        "ShadedIllustration",
                                                        "ShadedVertices",
                                                        "ShadedWireframe",
                                                        "Solid",
                                                        "SolidOutline",
                                                        "SolidWireframe",
                                                        "Transparent",
                                                        "TransparentBoundingBox",
                                                        "TransparentBoundingBoxOutline",
                                                        "TransparentWireframe",
                                                        "Vertices",
                                                        "Wireframe"};
// Indexed by lightingScheme. Code 8 writes the scheme None, which differs from a code outside the
// table, where the LS entry is left out.
constexpr std::array<std::string_view, 12> kLightingSchemes{
    "Artwork", "Blue", "CAD", "Cube", "Day", "Hard", "Headlamp", "Night", "None", "Primary", "Red", "White"};
// Clipping of a projection by its scaling code.
constexpr std::array<std::string_view, 4> kClipping{"W", "M", "Min", "F"};

// An index outside the table gives an empty view, which the callers take as a sign to leave the
// entry out. The sign is tested before the cast, as a negative index would turn into a huge
// size_t.
template <size_t N>
std::string_view NameAt(const std::array<std::string_view, N>& names, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < N ? names[static_cast<size_t>(index)]
                                                        : std::string_view{};
}

IPtr<IPdfDict> TypedDict(std::string_view type, std::string_view subtype) {
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Type", PdfNameObj(std::string(type)));
    dict->Put("Subtype", PdfNameObj(std::string(subtype)));
    return dict;
}

// A projectionType of 0 is orthographic and any other value perspective. Scaling, distance and
// field of view are written only for a known scaling code or a value above 0.
IPtr<IPdfDict> ProjectionDict(const ThreeDView& v) {
    IPtr<IPdfDict> p = TypedDict("3DProjection", v.projectionType == 0 ? "O" : "P");
    if (const std::string_view cs = NameAt(kClipping, v.projectionScaling); !cs.empty())
        p->Put("CS", PdfNameObj(std::string(cs)));
    if (v.projectionValue > 0) p->Put("CD", PdfReal(v.projectionValue));
    if (v.fieldOfView > 0) p->Put("FOV", PdfReal(v.fieldOfView));
    return p;
}

IPtr<IPdfDict> BackgroundDict(const ThreeDView& v) {
    IPtr<IPdfDict> bg = TypedDict("3DBG", "SC");
    IPtr<IPdfArray> c = PdfArray();
    // Red is in the lowest byte, then green and blue. 0x0080FF gives 255, 128 and 0, written as 1,
    // about 0.502 and 0.
    for (int shift : {0, 8, 16})
        c->Add(PdfReal(static_cast<double>((v.backgroundColor >> shift) & 0xFF) / 255.0));
    bg->Put("C", c);
    return bg;
}

IPtr<IPdfDict> ViewDict(const ThreeDView& v) {
    IPtr<IPdfDict> d = PdfDict();
    d->Put("Type", PdfNameObj("3DView"));
    if (!v.name.empty()) d->Put("XN", PdfLitStr(v.name));
    // M tells the reader to take the camera position from the C2W matrix below.
    d->Put("MS", PdfNameObj("M"));
    IPtr<IPdfArray> m = PdfArray();
    for (double value : v.matrix) m->Add(PdfReal(value));
    d->Put("C2W", m);
    d->Put("CO", PdfReal(v.orbitDistance));
    if (const std::string_view rm = NameAt(kRenderModes, v.renderMode); !rm.empty())
        d->Put("RM", TypedDict("3DRenderMode", rm));
    if (const std::string_view ls = NameAt(kLightingSchemes, v.lightingScheme); !ls.empty())
        d->Put("LS", TypedDict("3DLightingScheme", ls));
    // The one set earlier comes first; on a tie the background leads.
    const bool projectionFirst =
        v.projectionSet && (!v.backgroundSet || v.projectionSerial < v.backgroundSerial);
    // With projection serial 3 and background serial 5, P is put before BG. The second test of
    // projectionFirst, after BG, keeps P from being put twice.
    if (projectionFirst) d->Put("P", ProjectionDict(v));
    if (v.backgroundSet) d->Put("BG", BackgroundDict(v));
    if (v.projectionSet && !projectionFirst) d->Put("P", ProjectionDict(v));
    return d;
}

// Codes without a case of their own fall back to the last choice of each line: PO, L, PC and U.
IPtr<IPdfDict> ActivationDict(const Annot& a) {
    IPtr<IPdfDict> d = PdfDict();
    d->Put("Type", PdfNameObj("3DActivation"));
    d->Put("A", PdfNameObj(a.activate3D == 1 ? "PV" : a.activate3D == 2 ? "XA" : "PO"));
    d->Put("AIS", PdfNameObj(a.activateState3D == 1 ? "I" : "L"));
    d->Put("D", PdfNameObj(a.deactivate3D == 1 ? "PI" : a.deactivate3D == 2 ? "XD" : "PC"));
    d->Put("DIS", PdfNameObj(a.deactivateState3D == 1 ? "I" : a.deactivateState3D == 2 ? "L" : "U"));
    d->Put("TB", PdfBool(a.toolbar3D));
    d->Put("NP", PdfBool(a.navPane3D));
    return d;
}

}  // namespace

// Fills the annotation's dictionary but does not write it. The artwork and the script go out as
// objects of their own through WriteObj, and the dictionary reaches the artwork by reference.
void DocSerializer::Add3DEntries(const Annot& a, IPdfDict& dict) {
    if (!a.nm.empty()) dict.Put("NM", PdfLitStr(a.nm));
    if (!a.author.empty()) dict.Put("T", PdfLitStr(a.author));

    if (!a.data3D.empty()) {
        // May be null when nothing is registered for the handle; the artwork is then written
        // without views or a default view.
        const ThreeDReg* reg = doc_.Part<ThreeDAnnots>().FindThreeDReg(a.handle);
        // The script's number is taken first, though its stream follows the
        // artwork's.
        const uint32_t scriptNum = a.script3D.empty() ? 0 : xref_.AllocObj();
        // Both numbers exist before either stream is written, because the artwork's OnInstantiate
        // refers ahead to the script.
        const uint32_t streamNum = xref_.AllocObj();

        IPtr<IPdfStreamObj> stream = PdfStreamObj();
        stream->Put("Type", PdfNameObj("3D"));
        stream->Put("Subtype", PdfNameObj(a.subtype3D.empty() ? std::string("U3D") : a.subtype3D));
        if (reg && !reg->views.empty()) {
            IPtr<IPdfArray> views = PdfArray();
            for (const ThreeDView& v : reg->views) views->Add(ViewDict(v));
            stream->Put("VA", views);
            // A negative defaultView means none was chosen; otherwise it is an index into VA,
            // counted from 0.
            if (reg->defaultView >= 0) stream->Put("DV", PdfInt(reg->defaultView));
        }
        // 0 marks an annotation without a script, so neither the reference nor the script stream
        // is written.
        if (scriptNum != 0) stream->Put("OnInstantiate", PdfRef(scriptNum, 0));
        stream->SetData(a.data3D.data(), a.data3D.size());
        WriteObj(streamNum, stream);

        if (scriptNum != 0) {
            IPtr<IPdfStreamObj> script = PdfStreamObj();
            script->SetData(a.script3D.data(), a.script3D.size());
            WriteObj(scriptNum, script);
        }

        dict.Put("3DD", PdfRef(streamNum, 0));
        if (reg && reg->defaultView >= 0) dict.Put("3DV", PdfInt(reg->defaultView));
    }

    // Outside the artwork block, so the activation settings are written even when data3D is empty.
    if (a.hasActivation3D) dict.Put("3DA", ActivationDict(a));
}

}  // namespace zorva
