// Signature fields: creation lives with the other creators; here the
// appearance template a host draws into, the validation mark added when it
// closes, and the question whether a field carries a signature.

#include "forms/signature_fields.h"


#include "document/doc.h"
#include "document/drawing.h"
#include "document/error_codes.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

bool SetSigFieldAP(TRuzuvAduDoc& doc, uint32_t handle, FieldRefusal& why) {
    FormFields& fields = doc.Part<FormFields>();
    // Asked for at all: the writer then draws every other signature field.
    fields.sigAPRequested = true;
    const IPtr<IPdfDict> dict = fields.ResolveFieldDictH(handle);
    if (!dict) return why.Refuse(kErrInvalidHandle, "Invalid handle!");
    // Only a signature field's appearance is taken from the template; any
    // other field would leave it unused.
    if (fields.FieldKindH(handle) != kFieldSignature)
        return why.Refuse(kErrInvalidValue, "The field is not a signature field!");
    double w = 1;
    double h = 1;
    WidgetSize(*dict, w, h);
    const int32_t tmpl = doc.Part<GraphicsResources>().BeginTemplateEx(0, 0, w, h, false, nullptr);
    if (tmpl <= 0) {
        why.Refuse(kErrGeneral, "The appearance template cannot be opened!");
        why.flags = kErrClassState;
        return false;
    }
    // Field and template change together, so the writer never pairs a new
    // field with an old template.
    fields.sigAPField = handle;
    fields.sigAPTemplate = tmpl;
    if (RuzuvAduContent* writer = doc.EnsureCurrentContent()) {
        writer->WriteRectangle(0.5, 0.5, w - 1, h - 1);
        writer->WriteFillMode(1);
        DrawingState& state = doc.Part<Drawing>().state;
        state.pathOpen = false;
        state.pathUnpainted = false;
    }
    if (doc.Part<DocFonts>().LoadFont("Helvetica", 0, 10, false) >= 0)
        doc.Part<TextOutput>().WriteTextA(4, h * 0.5 - 4, "Signature");
    return true;
}

int32_t SigAPTemplateFor(TRuzuvAduDoc& doc, const IPdfDict* dict) {
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.sigAPRequested || fields.sigAPField == 0 || fields.sigAPTemplate <= 0 || !dict) return 0;
    return fields.ResolveFieldDictH(fields.sigAPField).get() == dict ? fields.sigAPTemplate : 0;
}

bool PlaceSigValidateIconH(TRuzuvAduDoc& doc, uint32_t handle, double x, double y, double width, double height,
                           FieldRefusal& why) {
    if (handle == 0 || static_cast<int32_t>(handle) < 0) return why.Refuse(kErrInvalidHandle, "Invalid handle!");
    if (!(width > 0) || !(height > 0)) return why.Refuse(kErrInvalidValue, "Invalid value!");
    DrainPendingFields(doc);
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.ResolveFieldDictH(handle)) return why.Refuse(kErrInvalidHandle, "Invalid handle!");
    fields.sigIconRect[0] = x;
    fields.sigIconRect[1] = y;
    fields.sigIconRect[2] = width;
    fields.sigIconRect[3] = height;
    fields.sigIconPending = true;
    return true;
}

void AppendSigValidationMark(TRuzuvAduDoc& doc) {
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.sigIconPending || fields.sigAPTemplate <= 0) return;
    GraphicsResources& res = doc.Part<GraphicsResources>();
    const int32_t index = res.FindTemplateH(fields.sigAPTemplate);
    if (index < 0) return;
    TRuzuvAduPage* canvas = res.graphics.templates[static_cast<size_t>(index)].canvas;
    if (!canvas || canvas != doc.content.currentCanvas) return;
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (!writer) return;

    // The mark needs a Helvetica entry of its own choosing; the host's
    // active font, size and name stay as they were.
    DocFonts& fonts = doc.Part<DocFonts>();
    const int savedFont = fonts.currentFont;
    const double savedSize = fonts.fontSize;
    const std::string savedName = fonts.tables.fontName;
    const int32_t got = fonts.LoadFont("Helvetica", 0, 0, false);
    const int helvIndex = fonts.currentFont;
    fonts.currentFont = savedFont;
    fonts.fontSize = savedSize;
    fonts.tables.fontName = savedName;
    if (got <= 0 || helvIndex < 0 || static_cast<size_t>(helvIndex) >= fonts.tables.fonts.size()) return;
    const std::string alias = fonts.tables.fonts[static_cast<size_t>(helvIndex)].alias;
    canvas->UseFont(alias);

    const double* r = fields.sigIconRect;
    const auto fixed = [](double v) { return FloatToFixedInv(v, 2); };
    writer->WriteRaw("q 1 0.82 0 rg BT /" + alias + " " + fixed(0.95 * r[3]) + " Tf " +
                     fixed(r[0] + 0.5 * r[2] - 0.28 * r[3]) + " " + fixed(r[1] + 0.1 * r[3]) +
                     " Td (?) Tj ET Q");
    fields.sigIconPending = false;
}

bool FieldIsSignedSigH(TRuzuvAduDoc& doc, uint32_t handle, std::string& name) {
    FormFields& fields = doc.Part<FormFields>();
    const IPtr<IPdfDict> dict = fields.ResolveFieldDictH(handle);
    if (!dict) return false;
    if (PdfGetName(fields.FieldGetInh(handle, "FT")) != "Sig") return false;
    // Only a value of its own makes a field signed: a parent's /V belongs
    // to the parent.
    if (!dict->HasKey("V")) return false;
    name = PdfGetStr(fields.ImpDerefLocal(dict->Get("T")));
    return true;
}

}  // namespace zorva
