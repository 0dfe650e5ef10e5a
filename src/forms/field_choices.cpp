// Options of combo and list boxes. An imported field may hold /Opt, its
// entries or /V as references into the pool of imported objects: they are
// followed there and changed in place, so every field that shares them
// sees the change and the reference keeps naming the same object.

#include "forms/field_choices.h"

#include "document/doc.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "forms/field_identity.h"
#include "forms/form_fields.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

bool NoField(FieldRefusal& why) { return why.Refuse(kErrInvalidHandle, "Invalid handle!"); }
bool NoOptions(FieldRefusal& why) { return why.Refuse(kErrInvalidValue, "The field has no option list!"); }
bool NoSuchOption(FieldRefusal& why) { return why.Refuse(kErrInvalidValue, "No option has that index!"); }

// Null comes back for a missing object as well as for one of another kind, so callers can chain it
// onto a lookup without a check but cannot tell the two cases apart.
IPtr<IPdfArray> AsArray(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Array ? DynamicIPtrCast<IPdfArray>(obj) : nullptr;
}

// The field dictionary an operation works on and whether it is imported;
// a widget kid stands for its parent field when redirect is set.
struct Target {
    IPtr<IPdfDict> dict;
    bool imported = false;
};

// An unknown handle ends here with a null dict, which callers test before anything else. The
// imported flag comes from the record of the handle that was passed in and stays the same when
// dict is switched to the parent.
Target Resolve(TRuzuvAduDoc& doc, uint32_t handle, bool redirect) {
    FormFields& fields = doc.Part<FormFields>();
    Target t{fields.ResolveFieldDictH(handle), false};
    if (!t.dict) return t;
    // Pending fields are drained before the lookup below, so the imported record is searched for
    // only after that work is done.
    DrainPendingFields(doc);
    if (AcroField* rec = fields.FindImportedField(handle)) {
        t.imported = true;
        // Both values are copied out of the record first, so nothing reads rec after the next call
        // into fields. If the parent handle does not resolve, the widget's own dictionary stays
        // the target.
        const bool kid = rec->widgetKid;
        const int32_t parent = rec->parentHandle;
        if (redirect && kid && parent >= 1)
            if (IPtr<IPdfDict> p = fields.ResolveFieldDictH(static_cast<uint32_t>(parent))) t.dict = p;
    }
    return t;
}

// A value as the field means it: imported values are followed through the pool.
IPtr<IPdfObj> Follow(const FormFields& fields, const IPtr<IPdfObj>& value, bool imported) {
    // The value of a created field passes through unchanged. A reference placed in a created field
    // would therefore not be followed by the code here, which is why CopyChoiceValuesH resolves
    // values before it hands them to one.
    return imported ? fields.ImpDerefLocal(value) : value;
}

// The option list a dictionary holds itself, followed through the pool.
IPtr<IPdfArray> OwnOptions(const FormFields& fields, const Target& t) {
    // Nothing is inherited here: a dictionary without its own /Opt gives null, whereas the
    // counting and reading functions below ask FieldGetInh.
    return AsArray(Follow(fields, t.dict->Get("Opt"), t.imported));
}

// Export value and display text of one option; false for an entry that is
// neither a text nor an array of texts.
bool OptionTexts(const FormFields& fields, const IPtr<IPdfObj>& entry, bool imported, std::string& exp,
                 std::string& text) {
    // A plain text serves as both values, and so does the single text of a one-entry array: ["de"]
    // gives "de" twice, ["de", "Germany"] gives "de" and "Germany". Entries after the second are
    // ignored. Both outputs are written only after the checks, so a false result leaves them as
    // they were.
    const IPtr<IPdfObj> e = Follow(fields, entry, imported);
    if (e && e->Kind() == PdfObjKind::String) {
        exp = text = PdfGetStr(e);
        return true;
    }
    const IPtr<IPdfArray> pair = AsArray(e);
    if (!pair || pair->Count() < 1) return false;
    const IPtr<IPdfObj> first = Follow(fields, pair->Items(0), imported);
    const IPtr<IPdfObj> second = pair->Count() >= 2 ? Follow(fields, pair->Items(1), imported) : first;
    if (!first || first->Kind() != PdfObjKind::String || !second || second->Kind() != PdfObjKind::String)
        return false;
    exp = PdfGetStr(first);
    text = PdfGetStr(second);
    return true;
}

}  // namespace

bool AddValToChoiceField(TRuzuvAduDoc& doc, uint32_t handle, const std::string& expValue,
                         const std::string& text, bool selected, FieldRefusal& why) {
    FormFields& fields = doc.Part<FormFields>();
    const Target t = Resolve(doc, handle, true);
    if (!t.dict) return NoField(why);
    IPtr<IPdfArray> opt;
    // A list is made only when the key is absent. An /Opt that is present but is no array is
    // refused, so unexpected content is not overwritten.
    if (const IPtr<IPdfObj> held = t.dict->Get("Opt")) {
        opt = AsArray(Follow(fields, held, t.imported));
        if (!opt) return why.Refuse(kErrInvalidValue, "The field's option list is not an array!");
    } else {
        opt = PdfArray();
        t.dict->Put("Opt", opt);
    }
    IPtr<IPdfArray> pair = PdfArray();
    pair->Add(PdfLitStr(expValue));
    pair->Add(PdfLitStr(text));
    // Existing entries are not compared, so adding the same export value twice gives two options,
    // and RemoveFieldChoiceSub later takes out both.
    opt->Add(pair);
    // Readers select the option of an imported field by its export value.
    if (selected) t.dict->Put("V", PdfLitStr(t.imported ? expValue : text));
    // The handle marked is the one the caller passed, even when the change went into its parent's
    // dictionary.
    if (t.imported) MarkImportedFieldAPDirty(doc, handle);
    return true;
}

bool RemoveFieldChoiceSub(TRuzuvAduDoc& doc, uint32_t handle, const std::string& expValue,
                          FieldRefusal& why) {
    FormFields& fields = doc.Part<FormFields>();
    // Without redirect the list must be in the dictionary of this very handle; a widget kid is not
    // exchanged for its parent as it is when adding.
    const Target t = Resolve(doc, handle, false);
    if (!t.dict) return NoField(why);
    const IPtr<IPdfObj> held = t.dict->Get("Opt");
    const IPtr<IPdfArray> opt = AsArray(Follow(fields, held, t.imported));
    if (!opt) return NoOptions(why);
    // Survivors are collected in a new array in their old order, so the list being read does not
    // change during the loop. Removing "1" from [["1","Red"], "Blue", ["1","Rot"]] leaves
    // ["Blue"].
    IPtr<IPdfArray> kept = PdfArray();
    bool removed = false;
    for (int32_t i = 0; i < opt->Count(); ++i) {
        const IPtr<IPdfObj> entry = opt->Items(i);
        // The followed object serves only for the comparison. The entry as stored is what goes
        // into kept, so an option held by reference remains a reference.
        const IPtr<IPdfObj> e = Follow(fields, entry, t.imported);
        std::string key;
        if (const IPtr<IPdfArray> pair = AsArray(e); pair && pair->Count() >= 1)
            key = PdfGetStr(Follow(fields, pair->Items(0), t.imported));
        else
            key = PdfGetStr(e);
        if (key == expValue)
            removed = true;
        else
            kept->Add(entry);
    }
    // Nothing has been stored up to this point, so a refusal leaves the field exactly as it was.
    if (!removed) return why.Refuse(kErrInvalidValue, "No option has that export value!");
    // A pooled list is replaced under its own number, so the reference and
    // any field sharing it stay with it.
    if (const uint32_t n = t.imported ? PdfGetRefNum(held) : 0; n != 0)
        doc.Part<ImportedObjects>().StoreObject(n, kept);
    else
        t.dict->Put("Opt", kept);
    // The options are drawn in a list box's appearance.
    if (t.imported) MarkImportedFieldAPDirty(doc, handle);
    return true;
}

bool SetFieldExpValueSelectedH(TRuzuvAduDoc& doc, uint32_t handle, uint32_t index, bool setValue,
                               bool setDefault, FieldRefusal& why) {
    FormFields& fields = doc.Part<FormFields>();
    const Target t = Resolve(doc, handle, true);
    if (!t.dict) return NoField(why);
    const IPtr<IPdfArray> opt = OwnOptions(fields, t);
    if (!opt) return NoOptions(why);
    // The comparison is unsigned and comes before the cast to int32_t below, so a huge index such
    // as 0xFFFFFFFF is refused here and does not turn into -1.
    if (index >= static_cast<uint32_t>(opt->Count())) return NoSuchOption(why);
    std::string exp;
    std::string text;
    if (!OptionTexts(fields, opt->Items(static_cast<int32_t>(index)), t.imported, exp, text))
        return why.Refuse(kErrInvalidValue, "The option is neither a text nor a pair of texts!");
    // For the option ["de", "Germany"] an imported field gets "de" and a created one "Germany".
    // GetFieldOptPairH compares by the same rule, so a choice made here reads back as selected.
    const std::string& chosen = t.imported ? exp : text;
    if (t.imported) MarkImportedFieldAPDirty(doc, handle);
    if (setValue) t.dict->Put("V", PdfLitStr(chosen));
    if (setDefault) t.dict->Put("DV", PdfLitStr(chosen));
    return true;
}

// An unknown handle, a missing list and an empty list all give 0. The list may be inherited, so a
// widget kid can report the options of its parent.
uint32_t GetFieldExpValCountH(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.ResolveFieldDictH(handle)) return 0;
    const IPtr<IPdfArray> opt = AsArray(fields.FieldGetInh(handle, "Opt"));
    return opt ? static_cast<uint32_t>(opt->Count()) : 0;
}

bool GetFieldOptPairH(TRuzuvAduDoc& doc, uint32_t handle, uint32_t index, ChoiceOption& out,
                      FieldRefusal& why) {
    // Clearing out first means a refused call leaves null pointers and zero lengths, not the
    // results of an earlier query.
    out = ChoiceOption{};
    FormFields& fields = doc.Part<FormFields>();
    const Target t = Resolve(doc, handle, false);
    if (!t.dict) return NoField(why);
    const IPtr<IPdfArray> opt = AsArray(fields.FieldGetInh(handle, "Opt"));
    if (!opt) return NoOptions(why);
    if (index >= static_cast<uint32_t>(opt->Count())) return NoSuchOption(why);
    // The texts live in buffers that belong to the document, and out only points into them. The
    // next query that fills these buffers ends the life of the pointers, so a caller must copy
    // what it wants to keep.
    FieldQueryBuffers& bufs = doc.Part<FieldQueryBuffers>();
    const IPtr<IPdfObj> entry = Follow(fields, opt->Items(static_cast<int32_t>(index)), t.imported);
    if (const IPtr<IPdfArray> pair = AsArray(entry); pair && pair->Count() >= 2) {
        bufs.optExpValue = PdfGetStr(Follow(fields, pair->Items(0), t.imported));
        bufs.optText = PdfGetStr(Follow(fields, pair->Items(1), t.imported));
    } else {
        // A text is both; anything else reads as an empty option.
        bufs.optText = PdfGetStr(entry);
        bufs.optExpValue = bufs.optText;
    }
    // An imported field may inherit its value; for a created field only its own dictionary is
    // asked.
    const IPtr<IPdfObj> value = t.imported ? fields.FieldGetInh(handle, "V") : t.dict->Get("V");
    // Empty texts never match, so a field without a value does not select an option whose text is
    // empty.
    const auto names = [&](const std::string& s) {
        return !s.empty() && (s == bufs.optText || s == bufs.optExpValue);
    };
    // With several values, a match on either text of the option is enough, and the loop stops at
    // the first.
    if (const IPtr<IPdfArray> many = AsArray(value)) {
        for (int32_t i = 0; i < many->Count() && !out.selected; ++i)
            out.selected = names(PdfGetStr(Follow(fields, many->Items(i), t.imported)));
    } else {
        const std::string s = PdfGetStr(value);
        // A single value of a created field is compared with the display text alone: for ["1",
        // "One"] a /V of "1" selects the option in an imported field but not in a created one.
        out.selected = !s.empty() && (s == bufs.optText || (t.imported && s == bufs.optExpValue));
    }
    out.expValue = bufs.optExpValue.c_str();
    out.text = bufs.optText.c_str();
    // Lengths count bytes without the final zero. PDF text may be UTF-16 and contain zero bytes,
    // so the length, not the first zero, marks the end.
    out.expLength = static_cast<int32_t>(bufs.optExpValue.size());
    out.textLength = static_cast<int32_t>(bufs.optText.size());
    return true;
}

bool GetFieldChoiceValueW(TRuzuvAduDoc& doc, uint32_t handle, uint32_t index, const char16_t*& expValue,
                          const char16_t*& text, FieldRefusal& why) {
    expValue = nullptr;
    text = nullptr;
    ChoiceOption option;
    if (!GetFieldOptPairH(doc, handle, index, option, why)) return false;
    // The call above has just filled the byte buffers; they are decoded from there into separate
    // wide buffers, which keep both returned pointers valid until they are filled again.
    FieldQueryBuffers& bufs = doc.Part<FieldQueryBuffers>();
    bufs.optExpValueW = U16FromPdfText(bufs.optExpValue);
    bufs.optTextW = U16FromPdfText(bufs.optText);
    expValue = bufs.optExpValueW.c_str();
    text = bufs.optTextW.c_str();
    return true;
}

bool CopyChoiceValuesH(TRuzuvAduDoc& doc, uint32_t source, uint32_t target, bool share, FieldRefusal& why) {
    if (source == target)
        return why.Refuse(kErrInvalidValue, "The source and the target are the same field!");
    FormFields& fields = doc.Part<FormFields>();
    const Target from = Resolve(doc, source, false);
    const Target to = Resolve(doc, target, false);
    // Both ends are resolved before anything is written, so a bad handle on either side changes
    // nothing.
    if (!from.dict || !to.dict) return NoField(why);
    const IPtr<IPdfObj> held = from.dict->Get("Opt");
    const IPtr<IPdfArray> opt = AsArray(Follow(fields, held, from.imported));
    if (!opt) return NoOptions(why);
    if (share) {
        // Between imported fields the pooled list itself is shared, so the
        // saved file shares it too.
        const bool pooled = from.imported && to.imported && PdfGetRefNum(held) != 0;
        // In the other cases the followed array goes in, because a reference in a created field
        // would not be followed when its options are read.
        to.dict->Put("Opt", pooled ? held : IPtr<IPdfObj>(opt));
    } else {
        IPtr<IPdfArray> copy = PdfArray();
        for (int32_t i = 0; i < opt->Count(); ++i) {
            const IPtr<IPdfObj> entry = opt->Items(i);
            // Entries keep their stored form unless they move from an imported field to a created
            // one; only then is each followed first.
            copy->Add(to.imported || !from.imported ? entry : Follow(fields, entry, true));
        }
        to.dict->Put("Opt", copy);
    }
    // A source without /V leaves the target's value alone. A value that follows to nothing is not
    // written either.
    if (const IPtr<IPdfObj> value = from.dict->Get("V")) {
        const bool keepRef = from.imported && to.imported;
        if (const IPtr<IPdfObj> v = keepRef ? value : Follow(fields, value, from.imported))
            to.dict->Put("V", v);
    }
    if (to.imported) MarkImportedFieldAPDirty(doc, target);
    return true;
}

}  // namespace zorva
