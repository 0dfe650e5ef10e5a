/*
 * Gathers the answers of many separate field queries into one record. The fill functions reset the
 * record first, then settle whether the handle names a field, and read the rest after that, so a
 * refused handle leaves the defaults. The page variants start by turning a widget's position into
 * a handle. Texts are pointers into shared query buffers, so filling a second record can change
 * the texts of the first.
 */
#include "forms/field_records.h"

#include <cstring>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/field_descriptors.h"
#include "forms/field_appearance_chars.h"
#include "forms/field_choices.h"
#include "forms/field_colors.h"
#include "forms/field_font.h"
#include "forms/field_identity.h"
#include "forms/field_ops.h"
#include "forms/field_structure.h"
#include "forms/form_fields.h"
#include "forms/signature_fields.h"
#include "foundation/checked_int.h"

namespace zorva {

namespace {

// The full record's kind of a type name the form does not know.
constexpr int32_t kFieldOtherType = 7;

// The full record's kind: a button's and a choice field's own codes, 7 for
// a type name the form does not know.
int32_t DetailKind(const std::string& ft, int32_t kind) {
    // The type name does not tell the button kinds or the choice kinds apart, so kind settles it:
    // a Btn of unknown kind (-1) reads as a push button, a Ch of unknown kind as a list box.
    if (ft == "Btn") return kind == kFieldCheckBox || kind == kFieldRadioButton ? kind : kFieldPushButton;
    if (ft == "Tx") return kFieldText;
    if (ft == "Ch") return kind == kFieldComboBox ? kFieldComboBox : kFieldListBox;
    if (ft == "Sig") return kFieldSignature;
    return ft.empty() ? kFieldUnknown : kFieldOtherType;
}

void ReadRect(TRuzuvAduDoc& doc, uint32_t handle, double (&rect)[4]) {
    // The query writes to a local array, so rect keeps its zeros when the query fails, even after
    // a partial write.
    double r[4] = {0, 0, 0, 0};
    if (GetFieldRectOut(doc, handle, r[0], r[1], r[2], r[3])) std::memcpy(rect, r, sizeof r);
}

int32_t Length(const std::string& text) { return CheckedCast<int32_t>(text.size()); }

}  // namespace

int32_t PageFieldKindOf(const std::string& ft) {
    if (ft == "Tx") return kFieldText;
    if (ft == "Ch") return kFieldComboBox;
    if (ft == "Sig") return kFieldSignature;
    return kFieldPushButton;
}

bool FillField(TRuzuvAduDoc& doc, uint32_t handle, FieldSummary& out) {
    out = FieldSummary{};
    const int32_t kind = doc.Part<FormFields>().FieldKindH(handle);
    if (kind < 0) return false;
    out.type = kind;
    ReadRect(doc, handle, out.rect);
    out.handle = handle;
    FieldQueryBuffers& bufs = doc.Part<FieldQueryBuffers>();
    QueryFieldName(doc, handle, out.name);
    // The length is taken from the buffer the query has just filled, so it has to be read before
    // another name query.
    out.nameLength = Length(bufs.name);
    // These two are shared by the calls below and copied out only after a call succeeds, so a
    // colour the field lacks stays 0 instead of repeating the one before it.
    int32_t space = 0;
    uint32_t color = 0;
    if (GetFieldColorH(doc, handle, kFieldColorBack, space, color)) {
        out.backColorSpace = space;
        out.backColor = color;
    }
    if (GetFieldColorH(doc, handle, kFieldColorBorder, space, color)) out.borderColor = color;
    if (GetFieldColorH(doc, handle, kFieldColorText, space, color)) {
        out.textColorSpace = space;
        out.textColor = color;
    }
    out.checked = GetFieldChecked(doc, handle) ? -1 : 0;
    out.fontSize = GetFieldDAFontSize(doc, handle);
    const char* def = nullptr;
    if (QueryTextFieldValue(doc, handle, out.value, def)) out.valueLength = Length(bufs.value);
    QueryFieldToolTip(doc, handle, out.toolTip);
    out.toolTipLength = Length(bufs.toolTip);
    return true;
}

uint32_t FillPageField(TRuzuvAduDoc& doc, int32_t n, FieldSummary& out) {
    out = FieldSummary{};
    const uint32_t handle = GetPageFieldHandleAt(doc, n);
    if (handle == 0) return 0;
    // FieldKindH is not asked here, so a list box reads as a combo box and a widget without /FT as
    // a push button.
    out.type = PageFieldKindOf(GetFieldFTRaw(doc, handle));
    ReadRect(doc, handle, out.rect);
    QueryFieldName(doc, handle, out.name);
    out.nameLength = Length(doc.Part<FieldQueryBuffers>().name);
    return handle;
}

bool FillFieldEx(TRuzuvAduDoc& doc, uint32_t handle, FieldDetails& out) {
    out = FieldDetails{};
    const int32_t kind = doc.Part<FormFields>().FieldKindH(handle);
    const std::string ft = GetFieldFTRaw(doc, handle);
    // A parent field without /FT is still a field: its kids are.
    std::vector<uint32_t> kids;
    // Kids are looked up only when neither /FT nor the kind has settled the matter. Such a parent
    // gets type 7, although DetailKind would give kFieldUnknown for its empty name.
    const bool parent = ft.empty() && kind < 0 && GetFieldKidsH(doc, handle, kids);
    if (ft.empty() && kind < 0 && !parent) return false;
    out.complete = true;
    out.type = parent ? kFieldOtherType : DetailKind(ft, kind);
    out.handle = handle;
    ReadRect(doc, handle, out.rect);
    out.flags = GetFieldFlagsH(doc, handle);
    out.fontSize = GetFieldDAFontSize(doc, handle);
    int32_t space = 0;
    uint32_t color = 0;
    if (GetFieldColorH(doc, handle, kFieldColorText, space, color)) out.textColor = color;
    if (GetFieldColorH(doc, handle, kFieldColorBack, space, color)) out.backColor = color;
    if (GetFieldColorH(doc, handle, kFieldColorBorder, space, color)) out.borderColor = color;
    out.borderStyle = GetFieldBorderStyleH(doc, handle);
    out.borderWidth = static_cast<float>(GetFieldBorderWidthH(doc, handle));
    out.textAlign = GetFieldTextAlignH(doc, handle);
    out.highlightMode = GetFieldHighlightModeH(doc, handle);
    if (out.type == kFieldCheckBox || out.type == kFieldRadioButton)
        out.checked = GetFieldChecked(doc, handle) ? -1 : 0;
    out.pageNum = GetFieldPageNumH(doc, handle);
    // A pageNum of 3 gives 2. A field on no page has pageNum -1 and also gets 0, so 0 means the
    // first page only when pageNum is 1.
    out.pageIndex = out.pageNum >= 1 ? out.pageNum - 1 : 0;
    out.maxLen = GetMaxFieldLenH(doc, handle);
    QueryFieldName(doc, handle, out.name);
    QueryTextFieldValue(doc, handle, out.value, out.defValue);
    QueryFieldToolTip(doc, handle, out.toolTip);
    QueryFieldMapName(doc, handle, out.mapName);
    out.optionCount = CheckedCast<int32_t>(GetFieldExpValCountH(doc, handle));
    return true;
}

void AddFieldExDescriptors(TRuzuvAduDoc& doc, uint32_t handle, FieldDetails& out) {
    if (FieldIsBarcodeH(doc, handle))
        out.barcode = MintFieldDescriptor(doc, kDescBarcodeField, handle)->Handle();
    std::string sigName;
    if (FieldIsSignedSigH(doc, handle, sigName))
        out.signature = MintFieldDescriptor(doc, kDescSignedSigField, handle)->Handle();
    uint32_t parent = 0;
    // GetFieldParentH leaves parent at 0 when it fails, so the field's own handle has to be put
    // in.
    if (!GetFieldParentH(doc, handle, parent)) parent = handle;
    out.parent = MintFieldDescriptor(doc, kDescFormField, parent)->Handle();
    const std::vector<void*>& kids = FieldKidsDescriptors(doc, handle);
    out.kidCount = CheckedCast<int32_t>(kids.size());
    // This points at the document's own list, which the next FieldKidsDescriptors call clears and
    // refills for whichever field is asked.
    out.kids = kids.empty() ? nullptr : kids.data();
}

uint32_t FillPageFieldEx(TRuzuvAduDoc& doc, int32_t n, FieldDetails& out) {
    out = FieldDetails{};
    const uint32_t handle = GetPageFieldHandleAt(doc, n);
    if (handle == 0) return 0;
    // FillFieldEx resets out before it refuses, so the rectangle and handle must be written after
    // the call; complete stays false and tells the caller that the rest was not read.
    if (!FillFieldEx(doc, handle, out)) {
        ReadRect(doc, handle, out.rect);
        out.handle = handle;
    }
    // Without a parent this stays null, unlike in AddFieldExDescriptors, which then names the
    // field itself.
    if (uint32_t parent = 0; GetFieldParentH(doc, handle, parent))
        out.parent = MintFieldDescriptor(doc, kDescFormField, parent)->Handle();
    return handle;
}

}  // namespace zorva
