/*
 * Reads and changes the entries that decide how a field's widget looks. Nearly every operation
 * starts with FieldLookOf, which finds the dictionary and tells whether its values may be pool
 * references. Reads then go through LookValue or LookSubDict, while changes to /BS and /MK go
 * through B15SubDict, so that a shared dictionary isn't edited. Setters whose entry affects a
 * rebuilt appearance end with MarkFieldLookChanged. Text alignment takes another way, because /Q
 * is a field entry that can be inherited.
 */
#include "forms/field_appearance_chars.h"

#include <string_view>

#include "document/doc.h"
#include "document/doc_state.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

// Goes by the object's kind, so a stream is turned away even though it carries a dictionary too.
IPtr<IPdfDict> AsDict(const IPtr<IPdfObj>& obj) {
    if (!obj || obj->Kind() != PdfObjKind::Dict) return nullptr;
    return DynamicIPtrCast<IPdfDict>(obj);
}

IPtr<IPdfArray> AsArray(const IPtr<IPdfObj>& obj) {
    if (!obj || obj->Kind() != PdfObjKind::Array) return nullptr;
    return DynamicIPtrCast<IPdfArray>(obj);
}

// A name of one character looked up in letters (its position is the code);
// 0 for anything else.
int32_t CodeOfName(const std::string& name, std::string_view letters) {
    // The letters stand in the order of the matching enum, so the two must change together: "U" in
    // "SBIUD" is at 3, kBorderUnderline.
    if (name.size() != 1) return 0;
    const size_t at = letters.find(name[0]);
    return at == std::string_view::npos ? 0 : static_cast<int32_t>(at);
}

}  // namespace

FieldLook FieldLookOf(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    FieldLook look;
    look.dict = fields.ResolveFieldDictH(handle);
    if (!look.dict) return look;
    // Created fields are tried first. They return with imported still false, so their values are
    // used as stored.
    if (const int32_t at = fields.FindFieldIdxByHandle(handle); at >= 0) {
        // A created record without a dictionary of its own keeps the resolved one.
        if (const IPtr<IPdfDict>& own = fields.createdFields[static_cast<size_t>(at)].fieldDict) look.dict = own;
        return look;
    }
    // A group's own handle is in no created record, yet its dictionary was made here, so it must
    // not count as imported.
    for (const FieldRoot& root : fields.fieldRoots)
        if (root.handle == handle) return look;
    look.imported = fields.FindImportedField(handle) != nullptr;
    return look;
}

IPtr<IPdfObj> LookValue(TRuzuvAduDoc& doc, const FieldLook& look, const IPtr<IPdfObj>& value) {
    return look.imported ? doc.Part<FormFields>().ImpDerefLocal(value) : value;
}

IPtr<IPdfDict> LookSubDict(TRuzuvAduDoc& doc, const FieldLook& look, const std::string& key) {
    // An empty look ends here, which lets getters pass an unknown handle straight on.
    if (!look) return nullptr;
    return AsDict(LookValue(doc, look, look.dict->Get(key)));
}

// Needs a look that holds a dictionary; the setters check this before they call.
IPtr<IPdfDict> B15SubDict(TRuzuvAduDoc& doc, const FieldLook& look, const std::string& key) {
    const IPtr<IPdfObj> stored = look.dict->Get(key);
    // A dictionary stored in place belongs to this field alone and is changed directly.
    if (const IPtr<IPdfDict> direct = AsDict(stored)) return direct;
    IPtr<IPdfDict> sub = PdfDict();
    // The copy is one level deep: values go over as they are, so a reference among them still
    // needs LookValue when read. If two widgets share one /BS, setting the width of the first
    // leaves the second as it was, and the first keeps its other border entries.
    if (const IPtr<IPdfDict> pooled = AsDict(LookValue(doc, look, stored)))
        for (int32_t i = 0; i < pooled->Count(); ++i) sub->Put(pooled->KeyAt(i), pooled->ValAt(i));
    // Stored before it is returned, so what the caller puts into it lands in the field.
    look.dict->Put(key, sub);
    return sub;
}

void MarkFieldLookChanged(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.FindImportedField(handle)) return;
    const int32_t kind = fields.FieldKindH(handle);
    // These are the kinds BuildAppearance can draw; it gives no stream for a field that is neither
    // text nor choice.
    if (kind == kFieldText || kind == kFieldComboBox || kind == kFieldListBox) MarkImportedFieldAPDirty(doc, handle);
}

int32_t GetFieldBorderStyleH(TRuzuvAduDoc& doc, uint32_t handle) {
    const FieldLook look = FieldLookOf(doc, handle);
    const IPtr<IPdfDict> bs = LookSubDict(doc, look, "BS");
    if (!bs) return 0;
    // 0 is the answer for a solid border and also for a missing or unknown /S.
    return CodeOfName(PdfGetName(LookValue(doc, look, bs->Get("S"))), "SBIUD");
}

bool SetFieldBorderStyleH(TRuzuvAduDoc& doc, uint32_t handle, int32_t style) {
    const FieldLook look = FieldLookOf(doc, handle);
    if (!look) return false;
    static constexpr const char* kNames[] = {"S", "B", "I", "U", "D"};
    // 0 and anything out of range both give "S"; 3 gives "U" and 7 gives "S".
    const char* name = style >= 1 && style <= 4 ? kNames[style] : "S";
    B15SubDict(doc, look, "BS")->Put("S", PdfNameObj(name));
    MarkFieldLookChanged(doc, handle);
    return true;
}

double GetFieldBorderWidthH(TRuzuvAduDoc& doc, uint32_t handle) {
    const FieldLook look = FieldLookOf(doc, handle);
    const IPtr<IPdfDict> bs = LookSubDict(doc, look, "BS");
    // 0 may also mean that /BS or its /W is missing, where BuildAppearance draws with a width of
    // 1.
    return bs ? PdfGetReal(LookValue(doc, look, bs->Get("W")), 0) : 0;
}

bool SetFieldBorderWidthH(TRuzuvAduDoc& doc, uint32_t handle, double width) {
    const FieldLook look = FieldLookOf(doc, handle);
    if (!look) return false;
    B15SubDict(doc, look, "BS")->Put("W", PdfReal(width));
    MarkFieldLookChanged(doc, handle);
    return true;
}

int32_t GetFieldOrientationH(TRuzuvAduDoc& doc, uint32_t handle) {
    const FieldLook look = FieldLookOf(doc, handle);
    const IPtr<IPdfDict> mk = LookSubDict(doc, look, "MK");
    if (!mk) return 0;
    const int64_t r = PdfGetInt(LookValue(doc, look, mk->Get("R")), 0);
    // A value beyond 32 bits answers 0 instead of being cut to some other number.
    return r >= INT32_MIN && r <= INT32_MAX ? static_cast<int32_t>(r) : 0;
}

bool SetFieldOrientationH(TRuzuvAduDoc& doc, uint32_t handle, int32_t orientation) {
    const FieldLook look = FieldLookOf(doc, handle);
    if (!look) return false;
    B15SubDict(doc, look, "MK")->Put("R", PdfInt(orientation));
    return true;
}

int32_t GetFieldHighlightModeH(TRuzuvAduDoc& doc, uint32_t handle) {
    const FieldLook look = FieldLookOf(doc, handle);
    if (!look) return 0;
    // /H sits directly in the widget's dictionary, so no sub-dictionary is looked up.
    return CodeOfName(PdfGetName(LookValue(doc, look, look.dict->Get("H"))), "NIOPT");
}

bool SetFieldHighlightModeH(TRuzuvAduDoc& doc, uint32_t handle, int32_t mode) {
    const FieldLook look = FieldLookOf(doc, handle);
    if (!look) return false;
    static constexpr const char* kNames[] = {"N", "I", "O", "P", "T"};
    // Out of range falls back to "I", not to the first name: 0 gives "N", but 5 gives "I". No mark
    // follows, since BuildAppearance doesn't read /H.
    look.dict->Put("H", PdfNameObj(mode >= 0 && mode <= 4 ? kNames[mode] : "I"));
    return true;
}

int32_t GetFieldTextAlignH(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    // Turns an unknown handle away before the inherited lookup.
    if (!fields.ResolveFieldDictH(handle)) return 0;
    const int64_t q = PdfGetInt(fields.FieldGetInh(handle, "Q"), 0);
    return q >= INT32_MIN && q <= INT32_MAX ? static_cast<int32_t>(q) : 0;
}

bool SetFieldTextAlignH(TRuzuvAduDoc& doc, uint32_t handle, int32_t align) {
    // /Q is a field entry: it lands where the value's field keeps it, so
    // the inherited read above finds it.
    const IPtr<IPdfDict> dict = doc.Part<FormFields>().ResolveFieldDictH(handle);
    if (!dict) return false;
    // Only 0 (left), 1 (centred) and 2 (right) are written; 3 or -1 becomes 0.
    dict->Put("Q", PdfInt(align >= 0 && align <= 2 ? align : 0));
    MarkFieldLookChanged(doc, handle);
    return true;
}

std::string GetFieldCaptionBytes(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind) {
    const FieldLook look = FieldLookOf(doc, handle);
    const IPtr<IPdfDict> mk = LookSubDict(doc, look, "MK");
    if (!mk) return {};
    const char* key = kind == kCaptionRollover ? "RC" : kind == kCaptionAlternate ? "AC" : "CA";
    return PdfGetStr(LookValue(doc, look, mk->Get(key)));
}

const char* GetFormFieldCaptionA(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind) {
    std::string caption = GetFieldCaptionBytes(doc, handle, kind);
    if (caption.empty()) return "";
    // The text moves into the document because the returned pointer must outlive this call.
    doc.results.ansi = std::move(caption);
    return doc.results.ansi.c_str();
}

const char16_t* GetFormFieldCaptionW(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind) {
    const std::string caption = GetFieldCaptionBytes(doc, handle, kind);
    if (caption.empty()) return u"";
    // This buffer is separate from the one for bytes, so a call to either form leaves the other's
    // last result valid.
    doc.results.wide = U16FromPdfText(caption);
    return doc.results.wide.c_str();
}

bool GetFieldRectOut(TRuzuvAduDoc& doc, uint32_t handle, double& x1, double& y1, double& x2, double& y2) {
    // Cleared first, so every failure below leaves zeros.
    x1 = y1 = x2 = y2 = 0;
    const FieldLook look = FieldLookOf(doc, handle);
    if (!look) return false;
    const IPtr<IPdfArray> rect = AsArray(LookValue(doc, look, look.dict->Get("Rect")));
    if (!rect || rect->Count() <= 3) return false;
    double* out[] = {&x1, &y1, &x2, &y2};
    // Each number may be a reference of its own. Corners are not sorted: [100 200 50 20] gives x1
    // = 100 and x2 = 50, so a width needs the absolute difference.
    for (int32_t i = 0; i < 4; ++i) *out[i] = PdfGetReal(LookValue(doc, look, rect->Items(i)), 0);
    return true;
}

bool SetFieldBBoxH(TRuzuvAduDoc& doc, uint32_t handle, double x1, double y1, double x2, double y2) {
    const FieldLook look = FieldLookOf(doc, handle);
    if (!look) return false;
    // A new array takes the place of the old one, which may be a pool object that others refer to.
    IPtr<IPdfArray> rect = PdfArray();
    for (double v : {x1, y1, x2, y2}) rect->Add(PdfReal(v));
    look.dict->Put("Rect", rect);
    // A rebuilt appearance takes its /BBox size from /Rect, so a new rectangle calls for a new
    // stream.
    MarkFieldLookChanged(doc, handle);
    return true;
}

}  // namespace zorva
