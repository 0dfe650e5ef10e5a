// Form-field exports: creating fields on the open page, finding them,
// their types and full names, text values and check states, the field
// counts and the document's form settings; deleting fields, the
// calculation order and sorting. Every refusal tells the error channel why.

#include <cstring>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc.h"
#include "document/embedded_files.h"
#include "document/error_codes.h"
#include "document/named_dests.h"
#include "forms/field_appearance_chars.h"
#include "forms/field_delete.h"
#include "forms/field_formats.h"
#include "forms/field_order.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/pdf_limits.h"
#include "foundation/wide_text.h"
#include "text/text_output.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// The host's bytes, null read as empty.
std::string Name(const char* text) { return BytesFromHost(text); }
// The low byte of each unit, null read as empty.
std::string Name(const uint16_t* text) { return WideToNarrow(U16FromHost(text)); }

// A PDF text string: FE FF and each unit high byte first; null and empty
// texts give the empty string.
std::string PdfText(const uint16_t* text) { return PdfTextBEFromU16(U16FromHost(text)); }

// The value the operation answers with after telling the host why.
template <class R>
R Answer(TRuzuvAduDoc& doc, std::string_view op, R result, const FieldRefusal& why) {
    // Reporting and result are independent: the result goes back unchanged even when a refusal is
    // told. The operation must therefore choose the failure value itself, and must fill why if the
    // host is to learn the reason.
    if (why.Refused()) Refuse(doc, why.code, why.flags, op, why.reason);
    return result;
}

// A name that matches no field the host created.
int32_t BadName(TRuzuvAduDoc& doc, std::string_view op) {
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "No created field has that name!");
    return 0;
}

// Callers run this before they touch the form, so a refused rectangle creates nothing. One bad
// number among the four is enough to refuse, and the refusal is already reported when this returns
// false; the caller only has to return 0.
bool Coordinates(TRuzuvAduDoc& doc, std::string_view op, double x, double y, double w, double h) {
    if (IsPdfCoordinate(x) && IsPdfCoordinate(y) && IsPdfCoordinate(w) && IsPdfCoordinate(h)) return true;
    return RefuseInvalid(doc, op);
}

// Common path of the four text-value exports. The strings arrive already encoded, as plain bytes
// from the A forms and as PDF text strings from the W forms, so nothing here may convert them
// again. op is the operation name the host sees in the message.
int32_t TextValue(void* pdf, uint32_t field, const std::string& value, const std::string& def, int32_t align,
                  const char* op) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        // why is filled while the other argument is being evaluated, and C++ does not fix the
        // order of arguments. This works because Answer takes why by reference and reads it only
        // after all arguments are done; taken by value, it could be copied while still empty.
        return Answer(doc, op, ApiBool(SetTextFieldValue(doc, field, value, def, align, why)), why);
    });
}

}  // namespace

// ---- Creation ----

ZORVA_API int32_t pdfCreateTextField(void* pdf, const char* name, int32_t parent, int32_t multiLine,
                                     int32_t maxLen, double x, double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!Coordinates(doc, "CreateTextField", x, y, width, height)) return 0;
        FieldRefusal why;
        // The operation runs in its own statement, so why is complete before Answer looks at it.
        // Note that parent moves behind the rectangle here; integers convert to double silently,
        // so a mixed-up order would still compile.
        const int32_t h =
            AddTextField(doc, Name(name), multiLine != 0, maxLen, x, y, width, height, parent, why);
        return Answer(doc, "CreateTextField", h, why);
    });
}

ZORVA_API int32_t pdfCreateBarcodeField(void* pdf, const char* name, int32_t, const ZorvaBarcodeField* barcode,
                                        double x, double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The host states the size of the structure it was built with, and only an exact match
        // goes on. This comes before the captions are read, because another layout would put those
        // pointers elsewhere. The null test must stay first, as structSize is read through the
        // pointer.
        if (!barcode || barcode->structSize != sizeof(ZorvaBarcodeField))
            return BadValue(doc, "CreateBarcodeField");
        if (!Coordinates(doc, "CreateBarcodeField", x, y, width, height)) return 0;
        std::string caption;
        // The 8-bit caption wins when both are set, even if it is empty. The wide one is cut to
        // the low byte of each unit, so U+20AC becomes the byte AC. With neither set the caption
        // stays empty.
        if (barcode->captionA)
            caption = Name(barcode->captionA);
        else if (barcode->captionW)
            caption = Name(barcode->captionW);
        FieldRefusal why;
        const int32_t h = CreateBarcodeFieldH(doc, Name(name), x, y, width, height, caption, why);
        return Answer(doc, "CreateBarcodeField", h, why);
    });
}

ZORVA_API int32_t pdfCreateButtonA(void* pdf, const char* name, const char* caption, double x, double y,
                                   double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!Coordinates(doc, "CreateButton", x, y, width, height)) return 0;
        FieldRefusal why;
        // The caption goes on byte for byte, without a byte-order mark. A null caption and an
        // empty one are the same here, unlike in the W form.
        const int32_t h = AddPushButton(doc, Name(name), Name(caption), x, y, width, height, why);
        return Answer(doc, "CreateButton", h, why);
    });
}

// The caption becomes a PDF text string. For "OK", PdfText gives FE FF 00 4F 00 4B; substr(2)
// drops its mark and the prefix puts it back, so the bytes stay the same. For an empty caption
// PdfText gives no bytes, and substr(2) would throw, so the offset becomes 0 and only the prefix
// FE FF remains.
ZORVA_API int32_t pdfCreateButtonW(void* pdf, const char* name, const uint16_t* caption, double x, double y,
                                   double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!Coordinates(doc, "CreateButton", x, y, width, height)) return 0;
        // Null is no caption; an empty caption is the byte-order mark alone.
        const std::string text = caption ? "\xFE\xFF" + PdfText(caption).substr(2 * (caption[0] != 0)) : "";
        FieldRefusal why;
        const int32_t h = AddPushButton(doc, Name(name), text, x, y, width, height, why);
        return Answer(doc, "CreateButton", h, why);
    });
}

ZORVA_API int32_t pdfCreateCheckBox(void* pdf, const char* name, const char* expValue, int32_t checked,
                                    int32_t parent, double x, double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!Coordinates(doc, "CreateCheckBox", x, y, width, height)) return 0;
        FieldRefusal why;
        // Any nonzero checked counts as on, and a null expValue is passed as an empty string. As
        // with text fields, parent comes after the rectangle in this call.
        const int32_t h =
            AddCheckBox(doc, Name(name), Name(expValue), checked != 0, x, y, width, height, parent, why);
        return Answer(doc, "CreateCheckBox", h, why);
    });
}

ZORVA_API int32_t pdfCreateRadioButton(void* pdf, const char* name, const char* expValue, int32_t checked,
                                       int32_t parent, double x, double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!Coordinates(doc, "CreateRadioButton", x, y, width, height)) return 0;
        FieldRefusal why;
        // Takes the same argument order as AddCheckBox, so a change to one call usually concerns
        // the other.
        const int32_t h =
            AddRadioButton(doc, Name(name), Name(expValue), checked != 0, x, y, width, height, parent, why);
        return Answer(doc, "CreateRadioButton", h, why);
    });
}

ZORVA_API int32_t pdfCreateComboBox(void* pdf, const char* name, int32_t sort, double x, double y,
                                    double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!Coordinates(doc, "CreateComboBox", x, y, width, height)) return 0;
        FieldRefusal why;
        // Combo and list boxes share AddChoiceField; the true after the name asks for a combo box.
        // It sits next to the sort flag, also a bool, so swapping the two would compile and build
        // the wrong kind of field.
        const int32_t h = AddChoiceField(doc, Name(name), true, sort != 0, x, y, width, height, why);
        return Answer(doc, "CreateComboBox", h, why);
    });
}

ZORVA_API int32_t pdfCreateListBox(void* pdf, const char* name, int32_t sort, double x, double y, double width,
                                   double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!Coordinates(doc, "CreateListBox", x, y, width, height)) return 0;
        FieldRefusal why;
        // False selects the list box; otherwise this is the combo box call.
        const int32_t h = AddChoiceField(doc, Name(name), false, sort != 0, x, y, width, height, why);
        return Answer(doc, "CreateListBox", h, why);
    });
}

ZORVA_API int32_t pdfCreateGroupField(void* pdf, const char* name, int32_t parent) {
    // A group is created without a rectangle, so there are no coordinates to test. Name and parent
    // are judged by the operation, which gives its reason in why.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        const int32_t h = CreateGroupFieldH(doc, Name(name), parent, why);
        return Answer(doc, "CreateGroupField", h, why);
    });
}

// ---- Lookup ----

ZORVA_API uint32_t pdfFindFieldA(void* pdf, const char* name) {
    return WithDoc(pdf, 0u,
                   [&](TRuzuvAduDoc& doc) { return FindFieldByNameH(doc, FieldNameQueryA(BytesFromHost(name))); });
}

// Builds its query from the full UTF-16 name instead of using Name(), which would keep only the
// low byte of each unit and make different names look alike. A bad document handle or a throw
// answers 0, as in the A form.
ZORVA_API uint32_t pdfFindFieldW(void* pdf, const uint16_t* name) {
    return WithDoc(pdf, 0u,
                   [&](TRuzuvAduDoc& doc) { return FindFieldByNameH(doc, FieldNameQueryW(U16FromHost(name))); });
}

ZORVA_API int32_t pdfGetFieldType(void* pdf, uint32_t field) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        const int32_t kind = doc.Part<FormFields>().FieldKindH(field);
        // An unknown kind has two causes: a real field whose kind is not recognized, or a handle
        // that leads to no field. Only the second is an error, so the dictionary is looked up
        // before anything is reported. The host receives the unknown kind in both cases. A bad
        // document handle answers -1.
        if (kind == kFieldUnknown && !doc.Part<FormFields>().ResolveFieldDictH(field))
            RefuseHandle(doc, "GetFieldType");
        return kind;
    });
}

ZORVA_API int32_t pdfGetFieldGroupType(void* pdf, uint32_t field) {
    // Gives the same kind as pdfGetFieldType, but a bad document handle or a throw answers 0 here
    // instead of -1.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const int32_t kind = doc.Part<FormFields>().FieldKindH(field);
        if (kind == kFieldUnknown && !doc.Part<FormFields>().ResolveFieldDictH(field))
            RefuseHandle(doc, "GetFieldGroupType");
        return kind;
    });
}

ZORVA_API int32_t pdfGetFullyQualifiedFieldName(void* pdf, uint32_t field, const uint16_t** name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!name) return BadValue(doc, "GetFullyQualifiedFieldName");
        *name = nullptr;
        // The host's pointer is already null at this point, so a bad field handle cannot leave an
        // old name behind. With a bad document handle the body never runs and the pointer keeps
        // its former value.
        if (!doc.Part<FormFields>().ResolveFieldDictH(field)) return BadHandle(doc, "GetFullyQualifiedFieldName");
        return GetFullyQualifiedFieldNameH(doc, field, *name);
    });
}

// ---- Values and states ----

ZORVA_API int32_t pdfSetTextFieldValueA(void* pdf, uint32_t field, const char* value, const char* defValue,
                                        int32_t align) {
    return TextValue(pdf, field, Name(value), Name(defValue), align, "SetTextFieldValue");
}

ZORVA_API int32_t pdfSetTextFieldValueW(void* pdf, uint32_t field, const uint16_t* value,
                                        const uint16_t* defValue, int32_t align) {
    // The W form stores big-endian UTF-16 with a mark: "A" becomes FE FF 00 41. Null and empty
    // texts both become the empty string, without a mark.
    return TextValue(pdf, field, PdfText(value), PdfText(defValue), align, "SetTextFieldValue");
}

ZORVA_API int32_t pdfSetTextFieldValueExA(void* pdf, uint32_t field, const char* value) {
    // The short form takes the same path with an empty default value and align 0. It has its own
    // operation name, so the host can tell which call was refused.
    return TextValue(pdf, field, Name(value), std::string(), 0, "SetTextFieldValueEx");
}

ZORVA_API int32_t pdfSetTextFieldValueExW(void* pdf, uint32_t field, const uint16_t* value) {
    return TextValue(pdf, field, PdfText(value), std::string(), 0, "SetTextFieldValueEx");
}

ZORVA_API int32_t pdfSetCheckBoxState(void* pdf, uint32_t field, int32_t checked) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        return Answer(doc, "SetCheckBoxState", ApiBool(SetCheckBoxStateH(doc, field, checked != 0, why)), why);
    });
}

ZORVA_API int32_t pdfSetCheckBoxDefState(void* pdf, uint32_t field, int32_t checked) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        return Answer(doc, "SetCheckBoxDefState", ApiBool(SetCheckBoxDefStateH(doc, field, checked != 0, why)),
                      why);
    });
}

// ---- Counts and form settings ----

ZORVA_API int32_t pdfGetFieldCount(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return FieldCountH(doc); });
}

ZORVA_API int32_t pdfGetPageFieldCount(void* pdf) {
    // The host cannot choose the page: the count is for the document's current page at the time of
    // the call.
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return PageFieldCountH(doc, doc.content.currentPage); });
}

ZORVA_API int32_t pdfCheckFieldNames(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return ApiBool(FieldCountH(doc) == 0); });
}

ZORVA_API int32_t pdfSetCheckBoxChar(void* pdf, int32_t code) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The code is stored without a range check. It is the document-wide value that
        // pdfGetCheckBoxCharEx falls back on for fields without a caption.
        doc.misc.checkBoxChar = code;
        return -1;
    });
}

ZORVA_API int32_t pdfGetCheckBoxChar(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.misc.checkBoxChar); });
}

ZORVA_API int32_t pdfGetCheckBoxCharEx(void* pdf, uint32_t field) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const std::string caption = GetFieldCaptionBytes(doc, field, kCaptionNormal);
        // The first caption byte goes through unsigned char so that values from 128 up stay
        // positive: FC gives 252, where a signed char would give -4.
        if (!caption.empty()) return static_cast<int32_t>(static_cast<unsigned char>(caption[0]));
        return static_cast<int32_t>(doc.misc.checkBoxChar);
    });
}

ZORVA_API int32_t pdfGetCheckBoxDefState(void* pdf, uint32_t field) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const IPtr<IPdfDict> dict = doc.Part<FormFields>().ResolveFieldDictH(field);
        // A field handle that does not resolve answers 0, the same as a box that is off by
        // default, and nothing is reported. The null test must come first because dict is
        // dereferenced for the call.
        return dict && CheckBoxDefaultOn(*dict) ? 1 : 0;
    });
}

ZORVA_API int32_t pdfGetMaxFieldLen(void* pdf, uint32_t field) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return GetMaxFieldLenH(doc, field); });
}

ZORVA_API int32_t pdfSetNeedAppearance(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<TextOutput>().settings.needAppearances = value != 0;
        return -1;
    });
}

ZORVA_API int32_t pdfGetNeedAppearance(void* pdf) {
    return WithDoc(pdf, 0,
                   [](TRuzuvAduDoc& doc) { return ApiBool(doc.Part<TextOutput>().settings.needAppearances); });
}

ZORVA_API int32_t pdfGetStringListCount(void* pdf, int32_t list) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const auto& lists = doc.Part<Attachments>().tables.fileLists;
        // List handles count from 1, so handle 1 is lists[0] and the last valid handle equals the
        // size. Zero must be refused because 0 - 1 would wrap to a huge index. A bad handle
        // answers 0, just like an empty list.
        if (list <= 0 || static_cast<size_t>(list) > lists.size()) return 0;
        return static_cast<int32_t>(lists[static_cast<size_t>(list) - 1].entries.size());
    });
}

// ---- Deleting fields, calculation order and sorting ----

ZORVA_API int32_t pdfDeleteField(void* pdf, uint32_t field) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Success is 1 here and in pdfDeleteFieldEx, not the -1 of the other exports in this
        // section.
        return DeleteFieldH(doc, field) ? 1 : BadHandle(doc, "DeleteField");
    });
}

ZORVA_API int32_t pdfDeleteFieldEx(void* pdf, const char* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return DeleteFieldByNameH(doc, Name(name)) ? 1 : BadName(doc, "DeleteFieldEx");
    });
}

ZORVA_API int32_t pdfGetFieldCalcOrder(void* pdf, const uint32_t** order) {
    // The pointer is null on every failure, a bad document handle included.
    if (order) *order = nullptr;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The host's pointer was cleared before the document handle was resolved, so this test
        // only has to report a null order. It must precede the call below, which dereferences
        // order.
        if (!order) return BadValue(doc, "GetFieldCalcOrder");
        return GetFieldCalcOrderH(doc, *order);
    });
}

ZORVA_API int32_t pdfSetFieldCalcOrder(void* pdf, int32_t pos, uint32_t newPos) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Both positions are passed on unchecked; SetFieldCalcOrderH decides whether they fit, and
        // its false is reported as a bad index.
        if (SetFieldCalcOrderH(doc, pos, newPos)) return -1;
        RefuseIndex(doc, "SetFieldCalcOrder");
        return 0;
    });
}

ZORVA_API int32_t pdfSortFieldsByIndex(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        // A false result is told to the host as a missing page, so SortFieldsByIndex should return
        // false for no other reason. pdfSortFieldsByName follows the same rule.
        return SortFieldsByIndex(doc) ? -1 : NoPage(doc, "SortFieldsByIndex");
    });
}

ZORVA_API int32_t pdfSortFieldsByName(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        return SortFieldsByName(doc) ? -1 : NoPage(doc, "SortFieldsByName");
    });
}
