// Field identity, value and option exports: names, tooltips, flags,
// positions, pages, free text entries, values, export values, the fields of
// form actions and the options of choice fields. Every refusal tells the
// error channel why; returned texts belong to the document until the next
// call of the same query.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "document/named_dests.h"
#include "forms/field_choices.h"
#include "forms/field_identity.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/unicode_text.h"
#include "foundation/wide_text.h"
#include "zorva/pdf.h"

using namespace zorva;

// With 8-byte pointers, expValue at 16 ends at 24, where its length begins, and text at 40 ends at
// 48, where its own begins. A change that moves one of these members or alters the size of 56
// stops the build.
static_assert(sizeof(TChoiceValueRec) == 56 && offsetof(TChoiceValueRec, expValue) == 16 &&
                  offsetof(TChoiceValueRec, expValueLength) == 24 && offsetof(TChoiceValueRec, text) == 40 &&
                  offsetof(TChoiceValueRec, textLength) == 48,
              "the choice record keeps the layout hosts compile against");

namespace {

// The host's bytes, null read as empty.
std::string Bytes(const char* text) { return BytesFromHost(text); }
// The low byte of each unit, null read as empty.
std::string Narrowed(const uint16_t* text) { return WideToNarrow(U16FromHost(text)); }

// UTF-16BE after its mark; null and empty give the empty string.
std::string MarkedText(const uint16_t* text) { return PdfTextBEFromU16(U16FromHost(text)); }

// PDFDocEncoding bytes where they hold the text, else UTF-16BE with its
// mark, so no character is lost.
std::string PdfText(const uint16_t* text) { return PdfTextFromUnicode(U16FromHost(text)); }

// Callers run the operation inside the argument list while also passing why. That works whatever
// the evaluation order, because why is taken by reference and is read only in the body, after all
// arguments are done.
template <class R>
R Answer(TRuzuvAduDoc& doc, std::string_view op, R result, const FieldRefusal& why) {
    // The report depends on why alone, not on the result: a result of 0 with no reason set goes
    // back silently.
    if (why.Refused()) Refuse(doc, why.code, why.flags, op, why.reason);
    return result;
}

// A getter's refusal of a handle that names no field; false when it names one.
bool Unknown(TRuzuvAduDoc& doc, uint32_t field, std::string_view op) {
    if (doc.Part<FormFields>().ResolveFieldDictH(field)) return false;
    // Only reports. The caller picks the return value, which is 0 for flags and counts but -1 for
    // the field index.
    RefuseHandle(doc, op);
    return true;
}

using Setter = bool (*)(TRuzuvAduDoc&, uint32_t, const std::string&, FieldRefusal&);

// Shared by the setters for names, mapping names and tooltips. The text arrives already encoded,
// so the A and W exports differ only in the conversion they apply before calling this, and set
// picks the entry.
int32_t SetText(void* pdf, uint32_t field, const std::string& text, Setter set, const char* op) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            FieldRefusal why;
            return Answer(doc, op, ApiBool(set(doc, field, text, why)), why);
        },
        op);
}

using Query = uint32_t (*)(TRuzuvAduDoc&, uint32_t, const char*&);

// The query returns the length and places the text pointer in its last argument. The host gets the
// length as the result and the pointer through text.
int32_t GetText(void* pdf, uint32_t field, const char** text, int32_t* flags, Query query, const char* op) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            const char* out = nullptr;
            const uint32_t length = query(doc, field, out);
            // A null pointer, not a zero length, marks the refusal. A query must therefore set a
            // non-null pointer for an existing field whose text is empty.
            if (!out) RefuseHandle(doc, op);
            // Runs after a refusal as well, so the host's pointer becomes null instead of keeping
            // an old text.
            if (text) *text = out;
            if (flags) *flags = 0;
            return static_cast<int32_t>(length);
        },
        op);
}

int32_t StringKey(void* pdf, uint32_t field, const std::string& key, const std::string& value,
                  const char* op) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            FieldRefusal why;
            // Converts with ApiBool1, where SetText uses ApiBool. The host receives the
            // converter's number as it is, so do not swap one for the other casually.
            return Answer(doc, op, ApiBool1(SetFieldStringKey(doc, field, key, value, why)), why);
        },
        op);
}

// A free text entry in the A or W form; a handle that names no field is
// refused and answers the empty text.
template <class C>
const C* RichText(void* pdf, uint32_t field, const std::string& key) {
    return WithDoc(pdf, static_cast<const C*>(nullptr), [&](TRuzuvAduDoc& doc) -> const C* {
        // Called only for its report. The result is not tested: the getter below runs either way
        // and supplies the returned text.
        Unknown(doc, field, "GetFormFieldRichTextString");
        // The size of C picks the A or W getter at compile time, since only one of them fits the
        // declared return type.
        if constexpr (sizeof(C) == 1)
            return GetFormFieldRichTextStringA(doc, field, key);
        else
            return reinterpret_cast<const uint16_t*>(GetFormFieldRichTextStringW(doc, field, key));
    });
}

// Takes the export value before the visible text. Several exports receive the two the other way
// round and must swap them. Any nonzero selected counts as true.
int32_t AddOption(void* pdf, uint32_t field, const std::string& exp, const std::string& text,
                  int32_t selected, const char* op) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            FieldRefusal why;
            return Answer(doc, op, ApiBool(AddValToChoiceField(doc, field, exp, text, selected != 0, why)),
                          why);
        },
        op);
}

int32_t RemoveOption(void* pdf, uint32_t field, const std::string& exp, const char* op) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            FieldRefusal why;
            return Answer(doc, op, ApiBool1(RemoveFieldChoiceSub(doc, field, exp, why)), why);
        },
        op);
}

int32_t ActionField(void* pdf, int32_t action, uint32_t field, const char* op) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            FieldRefusal why;
            // The result of AddFieldToActionH goes to the host without passing through a bool
            // converter, unlike in the helpers above.
            return Answer(doc, op, AddFieldToActionH(doc, action, field, why), why);
        },
        op);
}

}  // namespace

// ---- Names, mapping names and tooltips ----

ZORVA_API int32_t pdfGetFieldName(void* pdf, uint32_t field, const char** name) {
    // Null flags: this export has no encoding output, so GetText skips that write.
    return GetText(pdf, field, name, nullptr, QueryFieldName, "GetFieldName");
}

ZORVA_API int32_t pdfSetFieldNameA(void* pdf, uint32_t field, const char* name) {
    return SetText(pdf, field, Bytes(name), SetFieldNameH, "SetFieldName");
}

ZORVA_API int32_t pdfSetFieldName(void* pdf, uint32_t field, const char* name) {
    return SetText(pdf, field, Bytes(name), SetFieldNameH, "SetFieldName");
}

ZORVA_API int32_t pdfSetFieldNameW(void* pdf, uint32_t field, const uint16_t* name) {
    // MarkedText marks even plain text: "AB" reaches the setter as the bytes FE FF 00 41 00 42,
    // while the A form passes 41 42.
    return SetText(pdf, field, MarkedText(name), SetFieldNameH, "SetFieldName");
}

ZORVA_API int32_t pdfGetFieldMapName(void* pdf, uint32_t field, const char** name, int32_t* unicode) {
    return GetText(pdf, field, name, unicode, QueryFieldMapName, "GetFieldMapName");
}

ZORVA_API int32_t pdfSetFieldMapNameA(void* pdf, uint32_t field, const char* name) {
    return SetText(pdf, field, Bytes(name), SetFieldMapNameH, "SetFieldMapName");
}

ZORVA_API int32_t pdfSetFieldMapNameW(void* pdf, uint32_t field, const uint16_t* name) {
    return SetText(pdf, field, MarkedText(name), SetFieldMapNameH, "SetFieldMapName");
}

ZORVA_API int32_t pdfGetFieldToolTip(void* pdf, uint32_t field, const char** tip, int32_t* unicode) {
    return GetText(pdf, field, tip, unicode, QueryFieldToolTip, "GetFieldToolTip");
}

ZORVA_API int32_t pdfSetFieldToolTipA(void* pdf, uint32_t field, const char* tip) {
    return SetText(pdf, field, Bytes(tip), SetFieldToolTipH, "SetFieldToolTip");
}

ZORVA_API int32_t pdfSetFieldToolTipW(void* pdf, uint32_t field, const uint16_t* tip) {
    return SetText(pdf, field, MarkedText(tip), SetFieldToolTipH, "SetFieldToolTip");
}

// ---- Flags, position, length and page ----

ZORVA_API int32_t pdfGetFieldFlags(void* pdf, uint32_t field) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A field may also have no flags set, so 0 alone does not show a failure; the report made
        // by Unknown does.
        if (Unknown(doc, field, "GetFieldFlags")) return 0;
        return GetFieldFlagsH(doc, field);
    });
}

ZORVA_API int32_t pdfSetFieldFlags(void* pdf, uint32_t field, int32_t flags, int32_t replace) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        return Answer(doc, "SetFieldFlags", ApiBool(SetFieldFlagsH(doc, field, flags, replace != 0, why)),
                      why);
    });
}

ZORVA_API int32_t pdfGetFieldIndex(void* pdf, uint32_t field) {
    // A 0 could be read as a position, so an unknown field answers -1. The OnBadHandle argument
    // gives the frame the same number as the return in the body.
    return WithDoc(pdf, 0, OnBadHandle{-1}, [&](TRuzuvAduDoc& doc) {
        if (Unknown(doc, field, "GetFieldIndex")) return -1;
        return FieldIndexH(doc, field);
    });
}

ZORVA_API int32_t pdfSetFieldIndex(void* pdf, uint32_t field, uint32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        return Answer(doc, "SetFieldIndex", ApiBool(SetFieldIndexH(doc, field, index, why)), why);
    });
}

ZORVA_API int32_t pdfSetMaxFieldLen(void* pdf, uint32_t field, int32_t length) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        return Answer(doc, "SetMaxFieldLen", ApiBool(SetMaxFieldLen(doc, field, length, why)), why);
    });
}

ZORVA_API int32_t pdfSetFormFieldPage(void* pdf, uint32_t field, int32_t page) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        // Uses ApiBool1, as the free text setters do, while the neighbouring setters for flags,
        // index and length use ApiBool.
        return Answer(doc, "SetFormFieldPage", ApiBool1(SetFieldPageH(doc, field, page, why)), why);
    });
}

// ---- Free text entries ----

ZORVA_API const char* pdfGetFormFieldRichTextStringA(void* pdf, uint32_t field, const char* key) {
    return RichText<char>(pdf, field, Bytes(key));
}

ZORVA_API const char* pdfGetFormFieldRichTextString(void* pdf, uint32_t field, const char* key) {
    return RichText<char>(pdf, field, Bytes(key));
}

ZORVA_API const uint16_t* pdfGetFormFieldRichTextStringW(void* pdf, uint32_t field, const uint16_t* key) {
    // Keys are compared as bytes, so the wide key is cut down first. Only units up to 0x00FF
    // survive: 0x0141 would become 0x41, the same byte as "A".
    return RichText<uint16_t>(pdf, field, Narrowed(key));
}

ZORVA_API int32_t pdfSetFormFieldRichTextStringA(void* pdf, uint32_t field, const char* key,
                                                 const char* value) {
    return StringKey(pdf, field, Bytes(key), Bytes(value), "SetFormFieldRichTextString");
}

ZORVA_API int32_t pdfSetFormFieldRichTextString(void* pdf, uint32_t field, const char* key,
                                                const char* value) {
    return StringKey(pdf, field, Bytes(key), Bytes(value), "SetFormFieldRichTextString");
}

ZORVA_API int32_t pdfSetFormFieldRichTextStringW(void* pdf, uint32_t field, const uint16_t* key,
                                                 const uint16_t* value) {
    // Key and value are converted differently: the key keeps only low bytes, while the value keeps
    // every character, in PDFDocEncoding if possible and in marked UTF-16BE otherwise.
    return StringKey(pdf, field, Narrowed(key), PdfText(value), "SetFormFieldRichTextString");
}

// ---- Values ----

ZORVA_API int32_t pdfGetTextFieldValue(void* pdf, uint32_t field, const char** value, int32_t* valueUnicode,
                                       const char** defValue, int32_t* defUnicode) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const char* v = nullptr;
        const char* dv = nullptr;
        // A refusal returns before the outputs are written, so the host's four variables keep
        // their old contents. GetText, by contrast, overwrites them.
        if (!QueryTextFieldValue(doc, field, v, dv)) return BadHandle(doc, "GetTextFieldValue");
        if (value) *value = v;
        if (valueUnicode) *valueUnicode = 0;
        if (defValue) *defValue = dv;
        if (defUnicode) *defUnicode = 0;
        return -1;
    });
}

ZORVA_API int32_t pdfGetFieldExpValue(void* pdf, uint32_t field, const char** text) {
    // Cleared outside the frame, so the host's pointer is null even if the body below never runs.
    if (text) *text = nullptr;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const char* out = nullptr;
        const uint32_t length = QueryFieldExpValue(doc, field, out);
        // As in GetText, a null pointer means the handle named no field; an empty export value has
        // to come back as a non-null pointer with length 0.
        if (!out) RefuseHandle(doc, "GetFieldExpValue");
        if (text) *text = out;
        return static_cast<int32_t>(length);
    });
}

ZORVA_API int32_t pdfAddFieldToFormAction(void* pdf, int32_t action, uint32_t field) {
    // Form and hide actions share one path. Only the op text differs, so AddFieldToActionH has
    // just the action handle to tell the two apart.
    return ActionField(pdf, action, field, "AddFieldToFormAction");
}

ZORVA_API int32_t pdfAddFieldToHideAction(void* pdf, int32_t action, uint32_t field) {
    return ActionField(pdf, action, field, "AddFieldToHideAction");
}

// ---- Options of choice fields ----

ZORVA_API int32_t pdfAddValToChoiceFieldA(void* pdf, uint32_t field, const char* expValue, const char* text,
                                          int32_t selected) {
    return AddOption(pdf, field, Bytes(expValue), Bytes(text), selected, "AddValToChoiceField");
}

ZORVA_API int32_t pdfAddValToChoiceFieldW(void* pdf, uint32_t field, const char* expValue,
                                          const uint16_t* text, int32_t selected) {
    // Only the visible text is wide in this W form. The export value stays a byte string, as in
    // the A form.
    return AddOption(pdf, field, Bytes(expValue), MarkedText(text), selected, "AddValToChoiceField");
}

ZORVA_API int32_t pdfSetFieldExpValueA(void* pdf, uint32_t field, int32_t, const char* text,
                                       const char* expValue, int32_t selected) {
    // The host passes the text before the export value, and AddOption expects the reverse. Both
    // are std::string there, so a wrong order would compile and store them swapped.
    return AddOption(pdf, field, Bytes(expValue), Bytes(text), selected, "SetFieldExpValue");
}

ZORVA_API int32_t pdfSetFieldExpValue(void* pdf, uint32_t field, int32_t, const char* text,
                                      const char* expValue, int32_t selected) {
    return AddOption(pdf, field, Bytes(expValue), Bytes(text), selected, "SetFieldExpValue");
}

ZORVA_API int32_t pdfSetFieldExpValueW(void* pdf, uint32_t field, int32_t, const uint16_t* text,
                                       const char* expValue, int32_t selected) {
    // Encodes the text with PdfText, where the W form of AddValToChoiceField uses MarkedText. "AB"
    // is passed on as 41 42 here but as FE FF 00 41 00 42 there.
    return AddOption(pdf, field, Bytes(expValue), PdfText(text), selected, "SetFieldExpValue");
}

ZORVA_API int32_t pdfSetFieldExpValueEx(void* pdf, uint32_t field, uint32_t index, int32_t setValue,
                                        int32_t setDefValue) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        // The current value and the default value are chosen by two independent switches, each
        // true for any nonzero number.
        const bool ok = SetFieldExpValueSelectedH(doc, field, index, setValue != 0, setDefValue != 0, why);
        return Answer(doc, "SetFieldExpValueEx", ApiBool(ok), why);
    });
}

ZORVA_API int32_t pdfRemoveFormFieldChoiceSubA(void* pdf, uint32_t field, const char* expValue) {
    return RemoveOption(pdf, field, Bytes(expValue), "RemoveFormFieldChoiceSub");
}

ZORVA_API int32_t pdfRemoveFormFieldChoiceSub(void* pdf, uint32_t field, const char* expValue) {
    return RemoveOption(pdf, field, Bytes(expValue), "RemoveFormFieldChoiceSub");
}

ZORVA_API int32_t pdfRemoveFormFieldChoiceSubW(void* pdf, uint32_t field, const uint16_t* expValue) {
    // Export values are added as byte strings, so the wide argument is narrowed to bytes before
    // the option is looked up.
    return RemoveOption(pdf, field, Narrowed(expValue), "RemoveFormFieldChoiceSub");
}

ZORVA_API int32_t pdfGetFieldExpValCount(void* pdf, uint32_t field) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Separates the two meanings of 0: an unknown handle is reported, while a field without
        // options answers 0 with no report.
        if (Unknown(doc, field, "GetFieldExpValCount")) return 0;
        return static_cast<int32_t>(GetFieldExpValCountH(doc, field));
    });
}

ZORVA_API int32_t pdfGetFieldExpValueEx(void* pdf, uint32_t field, uint32_t index, const char** text,
                                        const char** expValue, int32_t* selected) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        ChoiceOption option;
        // On failure the call leaves before the three outputs, which then keep the host's old
        // contents. On success each may be null and is skipped.
        if (!GetFieldOptPairH(doc, field, index, option, why))
            return Answer(doc, "GetFieldExpValueEx", 0, why);
        if (text) *text = option.text;
        if (expValue) *expValue = option.expValue;
        if (selected) *selected = ApiBool(option.selected);
        return -1;
    });
}

ZORVA_API int32_t pdfGetFieldChoiceValue(void* pdf, uint32_t field, uint32_t index, TChoiceValueRec* value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The record is written without further checks below, so null has to be refused before
        // anything else.
        if (!value) return BadValue(doc, "GetFieldChoiceValue");
        FieldRefusal why;
        const char16_t* exp = nullptr;
        const char16_t* text = nullptr;
        // A failed lookup returns before the memset, so the host's record stays as it was. On
        // success both pointers must be non-null and zero-terminated, because the lengths are
        // measured from them.
        if (!GetFieldChoiceValueW(doc, field, index, exp, text, why))
            return Answer(doc, "GetFieldChoiceValue", 0, why);
        std::memset(value, 0, sizeof *value);
        // Set after the memset, which would otherwise clear it.
        value->structSize = sizeof *value;
        value->expValue = reinterpret_cast<const uint16_t*>(exp);
        // Counts UTF-16 units without the closing zero, not characters: a character outside the
        // basic plane, such as U+1F600, adds 2.
        value->expValueLength = static_cast<int32_t>(std::char_traits<char16_t>::length(exp));
        value->text = reinterpret_cast<const uint16_t*>(text);
        value->textLength = static_cast<int32_t>(std::char_traits<char16_t>::length(text));
        return -1;
    });
}

ZORVA_API int32_t pdfCopyChoiceValues(void* pdf, uint32_t source, uint32_t target, int32_t share) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FieldRefusal why;
        // Both handles go into one call with a single why, so an unusable source and an unusable
        // target are reported through the same channel. Any nonzero share counts as true.
        return Answer(doc, "CopyChoiceValues",
                      ApiBool(CopyChoiceValuesH(doc, source, target, share != 0, why)), why);
    });
}
