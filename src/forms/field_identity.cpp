// Names, flags, position, page and values of fields. Values that belong to
// the field rather than to one of its widgets (name, flags, maximum length)
// go to the parent of an imported widget kid.

#include "forms/field_identity.h"

#include <algorithm>
#include <utility>

#include "annotations/actions.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "forms/form_fields.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

// Refuse returns false, so a setter can report an unknown handle and leave in one statement.
bool NoField(FieldRefusal& why) { return why.Refuse(kErrInvalidHandle, "Invalid handle!"); }

// The dictionary that holds the field's own entries: an imported widget
// kid's parent when it has one.
IPtr<IPdfDict> FieldOwner(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    IPtr<IPdfDict> dict = fields.ResolveFieldDictH(handle);
    if (!dict) return nullptr;
    // Parent handles below 1 mean no parent. A parent that does not resolve is passed over, and
    // the kid's own dictionary is used instead of failing.
    if (const AcroField* rec = fields.FindImportedField(handle);
        rec && rec->widgetKid && rec->parentHandle >= 1)
        if (IPtr<IPdfDict> parent = fields.ResolveFieldDictH(static_cast<uint32_t>(rec->parentHandle)))
            return parent;
    return dict;
}

// The text must be in the buffer before its address is taken, and the pointer holds until that
// buffer is next changed. An empty text gives length 0 with a non-null pointer, which tells it
// apart from an unknown handle, where the callers leave null.
uint32_t Hand(std::string& buf, std::string text, const char*& out) {
    buf = std::move(text);
    out = buf.c_str();
    return static_cast<uint32_t>(buf.size());
}

// A text entry of the dictionary itself, followed through the pool.
std::string OwnText(TRuzuvAduDoc& doc, const IPtr<IPdfDict>& dict, const char* key) {
    // Reads no inherited value, unlike FieldGetInh: an entry present just on the parent is not
    // found here.
    return PdfGetStr(doc.Part<FormFields>().ImpDerefLocal(dict->Get(key)));
}

uint32_t QueryOwnText(TRuzuvAduDoc& doc, uint32_t handle, const char* key, std::string& buf,
                      const char*& out) {
    out = nullptr;
    const IPtr<IPdfDict> dict = doc.Part<FormFields>().ResolveFieldDictH(handle);
    if (!dict) return 0;
    return Hand(buf, OwnText(doc, dict, key), out);
}

// Writes to the dictionary the handle itself names, not to FieldOwner's, so a widget kid can carry
// a mapping name or tooltip that differs from its field's.
bool PutText(TRuzuvAduDoc& doc, uint32_t handle, const char* key, const std::string& text,
             FieldRefusal& why) {
    const IPtr<IPdfDict> dict = doc.Part<FormFields>().ResolveFieldDictH(handle);
    if (!dict) return NoField(why);
    dict->Put(key, PdfLitStr(text));
    return true;
}

// Whether another field beside the one in dict is named name under the
// same parent; readers would merge the two.
bool NameTaken(TRuzuvAduDoc& doc, uint32_t handle, const IPtr<IPdfDict>& dict, const std::string& name) {
    // Unnamed fields do not clash, so any number of siblings may have an empty name.
    if (name.empty()) return false;
    FormFields& fields = doc.Part<FormFields>();
    const AcroField* own = fields.FindImportedField(handle);
    int32_t importedParent = 0;
    uint32_t createdParent = 0;
    if (own) {
        // A widget kid stands for its parent field, so the siblings to compare are those of the
        // parent. For kid 7 under field 5 under field 3 the scope is 3, not 5. If the parent's
        // record is not found the scope stays 0, the top level.
        importedParent = own->widgetKid && own->parentHandle >= 1 ? 0 : own->parentHandle;
        if (own->widgetKid && own->parentHandle >= 1)
            if (const AcroField* p = fields.FindImportedField(static_cast<uint32_t>(own->parentHandle)))
                importedParent = p->parentHandle;
    } else {
        createdParent = fields.LinkedParentOf(handle);
    }
    // Created and imported fields can share a parent just at the top level, so both lists are
    // searched there. Below it, a created field is compared with created ones and an imported
    // field with imported ones.
    const bool atRoot = own ? importedParent < 1 : createdParent == 0;
    if (!own || atRoot)
        for (const AcroField& f : fields.createdFields) {
            if (fields.LinkedParentOf(f.handle) != createdParent) continue;
            // Identity of the dictionary, not of the handle, marks the field being renamed, so
            // giving a field the name it already has is accepted.
            const IPtr<IPdfDict> d = CreatedNameDict(fields, f);
            if (d && d != dict && PdfGetStr(d->Get("T")) == name) return true;
        }
    if (own || atRoot)
        for (const AcroField& f : fields.importedFields) {
            if (f.widgetKid || !f.fieldDict || f.fieldDict == dict) continue;
            // Parent handles below 1 are all brought to 0 first, so that -1 and 0 both count as
            // top level.
            if ((f.parentHandle < 1 ? 0 : f.parentHandle) != (atRoot ? 0 : importedParent)) continue;
            if (PdfGetStr(fields.ImpDerefLocal(f.fieldDict->Get("T"))) == name) return true;
        }
    return false;
}

}  // namespace

bool SetFieldNameH(TRuzuvAduDoc& doc, uint32_t handle, const std::string& name, FieldRefusal& why) {
    // Pending annotations are imported before anything is looked up, so that the name check below
    // also sees the fields this adds.
    DrainPendingFields(doc);
    const IPtr<IPdfDict> dict = FieldOwner(doc, handle);
    if (!dict) return NoField(why);
    // A dot separates the parts of a full name.
    if (name.find('.') != std::string::npos)
        return why.Refuse(kErrInvalidValue, "A field name must not contain a dot!");
    if (NameTaken(doc, handle, dict, name))
        return why.Refuse(kErrInvalidValue, "The name \"" + name + "\" is taken by another field!");
    dict->Put("T", PdfLitStr(name));
    // The name index still files the field under its old name, so it must be dropped once the new
    // one is stored.
    doc.Part<FormFields>().InvalidateNameIndex();
    return true;
}

bool SetFieldMapNameH(TRuzuvAduDoc& doc, uint32_t handle, const std::string& name, FieldRefusal& why) {
    return PutText(doc, handle, "TM", name, why);
}

bool SetFieldToolTipH(TRuzuvAduDoc& doc, uint32_t handle, const std::string& tip, FieldRefusal& why) {
    return PutText(doc, handle, "TU", tip, why);
}

uint32_t QueryFieldName(TRuzuvAduDoc& doc, uint32_t handle, const char*& text) {
    text = nullptr;
    FormFields& fields = doc.Part<FormFields>();
    // The dictionary serves just to prove the handle; the name itself is read with inheritance.
    // The length returned counts bytes after conversion to the code page, not the stored bytes.
    if (!fields.ResolveFieldDictH(handle)) return 0;
    // Text in UTF-16 or UTF-8 comes back in the A forms' code page.
    return Hand(doc.Part<FieldQueryBuffers>().name,
                WinAnsiFromPdfText(PdfGetStr(fields.FieldGetInh(handle, "T"))), text);
}

uint32_t QueryFieldMapName(TRuzuvAduDoc& doc, uint32_t handle, const char*& text) {
    return QueryOwnText(doc, handle, "TM", doc.Part<FieldQueryBuffers>().mapName, text);
}

uint32_t QueryFieldToolTip(TRuzuvAduDoc& doc, uint32_t handle, const char*& text) {
    return QueryOwnText(doc, handle, "TU", doc.Part<FieldQueryBuffers>().toolTip, text);
}

int32_t GetFieldFlagsH(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.ResolveFieldDictH(handle)) return 0;
    // Flags are 32 bits; a wider number keeps its low ones.
    return static_cast<int32_t>(static_cast<uint32_t>(PdfGetInt(fields.FieldGetInh(handle, "Ff"), 0)));
}

bool SetFieldFlagsH(TRuzuvAduDoc& doc, uint32_t handle, int32_t flags, bool replace, FieldRefusal& why) {
    DrainPendingFields(doc);
    const IPtr<IPdfDict> dict = FieldOwner(doc, handle);
    if (!dict) return NoField(why);
    // Stays 0 when replacing, so the OR below then writes the given flags alone. With 5 stored and
    // 2 given, adding stores 7 and replacing stores 2. Adding cannot clear a bit; that takes a
    // replace with the full value.
    uint32_t old = 0;
    if (!replace)
        old = static_cast<uint32_t>(PdfGetInt(doc.Part<FormFields>().ImpDerefLocal(dict->Get("Ff")), 0));
    dict->Put("Ff", PdfInt(static_cast<int32_t>(old | static_cast<uint32_t>(flags))));
    return true;
}

int32_t FieldIndexH(TRuzuvAduDoc& doc, uint32_t handle) {
    DrainPendingFields(doc);
    const FormFields& fields = doc.Part<FormFields>();
    // The position is the number of counted handles smaller than this one, so it follows handle
    // order and not list order. Among handles 2, 5 and 9, handle 5 has position 1, and moving its
    // record with SetFieldPageH does not change that.
    int32_t below = 0;
    bool found = false;
    const auto count = [&](uint32_t h) {
        if (h < handle) ++below;
        if (h == handle) found = true;
    };
    for (const AcroField& f : fields.createdFields) count(f.handle);
    for (const FieldRoot& r : fields.fieldRoots)
        if (!r.dropped) count(r.handle);
    for (const AcroField& f : fields.importedFields)
        if (!f.widgetKid) count(f.handle);
    // The count alone would give a plausible position for a handle that is not there: 6 among 2, 5
    // and 9 has two below it, yet the answer must be -1.
    return found ? below : -1;
}

bool SetFieldIndexH(TRuzuvAduDoc& doc, uint32_t handle, uint32_t index, FieldRefusal& why) {
    const IPtr<IPdfDict> dict = doc.Part<FormFields>().ResolveFieldDictH(handle);
    if (!dict) return NoField(why);
    dict->Put("TI", PdfInt(index));
    return true;
}

bool SetMaxFieldLen(TRuzuvAduDoc& doc, uint32_t handle, int32_t length, FieldRefusal& why) {
    DrainPendingFields(doc);
    const IPtr<IPdfDict> dict = FieldOwner(doc, handle);
    if (!dict) return NoField(why);
    // Zero is accepted. The handle is tested first, so an unknown handle with a negative length
    // reports the handle.
    if (length < 0) return why.Refuse(kErrInvalidValue, "Invalid value!");
    dict->Put("MaxLen", PdfInt(length));
    // The length goes to the owning field, but the appearance is marked out of date for the handle
    // that was passed in.
    if (doc.Part<FormFields>().FindImportedField(handle)) MarkImportedFieldAPDirty(doc, handle);
    return true;
}

bool SetFieldPageH(TRuzuvAduDoc& doc, uint32_t handle, int32_t page, FieldRefusal& why) {
    // Pages count from 1 here and from 0 in the record, so page 3 is stored as 2. Without the
    // lower bound, page 0 would pass the size test and be stored as -1.
    if (page < 1 || static_cast<size_t>(page) > doc.content.pages.size())
        return why.Refuse(kErrInvalidValue, "The page does not exist!");
    FormFields& fields = doc.Part<FormFields>();
    const int32_t at = fields.FindFieldIdxByHandle(handle);
    // Only created records are searched above, so a handle that still resolves belongs to
    // something that exists but cannot be moved; the two cases get different refusals.
    if (at < 0) {
        if (fields.ResolveFieldDictH(handle))
            return why.Refuse(kErrInvalidValue, "Only created fields can move to another page!");
        return NoField(why);
    }
    // Group links and group indexes name handles and groups, not positions,
    // so moving the record keeps them.
    auto& list = fields.createdFields;
    // The record is taken out before the erase closes the gap, then appended: A, B, C becomes A,
    // C, B when B moves. Positions, pointers and references into the list from before this point
    // no longer hold.
    AcroField moved = std::move(list[static_cast<size_t>(at)]);
    list.erase(list.begin() + at);
    moved.pageIndex = page - 1;
    list.push_back(std::move(moved));
    fields.InvalidateNameIndex();  // positions changed
    return true;
}

bool IsFreeTextKey(const std::string& key) {
    return key == "RV" || key == "DS" || key == "TU" || key == "TM";
}

// Any key can be read, while SetFieldStringKey restricts what can be written. An empty key or an
// unknown handle gives an empty string, without a refusal.
std::string GetFieldStringKey(TRuzuvAduDoc& doc, uint32_t handle, const std::string& key) {
    if (key.empty()) return {};
    const IPtr<IPdfDict> dict = doc.Part<FormFields>().ResolveFieldDictH(handle);
    return dict ? OwnText(doc, dict, key.c_str()) : std::string();
}

bool SetFieldStringKey(TRuzuvAduDoc& doc, uint32_t handle, const std::string& key, const std::string& value,
                       FieldRefusal& why) {
    // Tested before the key, so an unknown handle is reported as such even when the key is wrong
    // too.
    if (!doc.Part<FormFields>().ResolveFieldDictH(handle)) return NoField(why);
    if (!IsFreeTextKey(key)) return why.Refuse(kErrInvalidValue, "The key must be RV, DS, TU or TM!");
    return PutText(doc, handle, key.c_str(), value, why);
}

// Returns an empty string rather than null for an unknown handle. The W form has its own buffer,
// so a result of each can be held at the same time.
const char* GetFormFieldRichTextStringA(TRuzuvAduDoc& doc, uint32_t handle, const std::string& key) {
    std::string& buf = doc.Part<FieldQueryBuffers>().richText;
    buf = GetFieldStringKey(doc, handle, key);
    return buf.c_str();
}

const char16_t* GetFormFieldRichTextStringW(TRuzuvAduDoc& doc, uint32_t handle, const std::string& key) {
    std::u16string& buf = doc.Part<FieldQueryBuffers>().richTextW;
    buf = U16FromPdfText(GetFieldStringKey(doc, handle, key));
    return buf.c_str();
}

bool GetFieldChecked(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    const IPtr<IPdfDict> dict = fields.ResolveFieldDictH(handle);
    if (!dict) return false;
    DrainPendingFields(doc);
    std::string state;
    // The record is looked up after the drain, because importing may change the list this pointer
    // leads into.
    if (const AcroField* rec = fields.FindImportedField(handle)) {
        // A kid is judged by its own /AS, since the field's /V is shared by all its kids. When /V
        // is A, the kid whose /AS is Off must still read as unchecked. A field that is no widget
        // kid uses /V first and /AS when /V yields no name.
        if (rec->widgetKid) {
            state = PdfGetName(fields.ImpDerefLocal(dict->Get("AS")));
        } else {
            state = PdfGetName(fields.ImpDerefLocal(dict->Get("V")));
            if (state.empty()) state = PdfGetName(fields.ImpDerefLocal(dict->Get("AS")));
        }
    } else {
        state = PdfGetName(dict->Get("V"));
    }
    return !state.empty() && state != "Off";
}

bool QueryTextFieldValue(TRuzuvAduDoc& doc, uint32_t handle, const char*& value, const char*& defValue) {
    value = nullptr;
    defValue = nullptr;
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.ResolveFieldDictH(handle)) return false;
    IPtr<IPdfObj> v = fields.FieldGetInh(handle, "V");
    // A list box with several selections stores an array; the first item stands for all, so [b, c]
    // gives b. An empty array leaves no value.
    if (v && v->Kind() == PdfObjKind::Array) {
        const auto* many = dynamic_cast<IPdfArray*>(v.get());
        v = many && many->Count() > 0 ? fields.ImpDerefLocal(many->Items(0)) : nullptr;
    }
    FieldQueryBuffers& bufs = doc.Part<FieldQueryBuffers>();
    // Value and default go to separate buffers, so the second call does not disturb the first
    // pointer.
    Hand(bufs.value, PdfGetStr(v), value);
    Hand(bufs.defValue, PdfGetStr(fields.FieldGetInh(handle, "DV")), defValue);
    return true;
}

uint32_t QueryFieldExpValue(TRuzuvAduDoc& doc, uint32_t handle, const char*& text) {
    text = nullptr;
    FormFields& fields = doc.Part<FormFields>();
    const IPtr<IPdfDict> dict = fields.ResolveFieldDictH(handle);
    if (!dict) return 0;
    DrainPendingFields(doc);
    std::string value;
    const AcroField* rec = fields.FindImportedField(handle);
    if (!rec) {
        value = PdfGetStr(dict->Get("V"));
    } else {
        const bool hasWidget = rec->hasWidget;
        // Type and flags may sit on a parent, so both are read with inheritance. Push buttons are
        // left out and fall through to the plain text case.
        const bool button = PdfGetName(fields.FieldGetInh(handle, "FT")) == "Btn" &&
                            !(PdfGetInt(fields.FieldGetInh(handle, "Ff"), 0) & kFfPushButton);
        if (button && hasWidget) {
            value = WidgetOnStateName(doc, dict);
        } else if (button) {
            // Without a widget there is no on state to ask for, so the name in the field's own /V
            // takes its place.
            value = PdfGetName(fields.ImpDerefLocal(dict->Get("V")));
        } else {
            IPtr<IPdfObj> v = fields.FieldGetInh(handle, "V");
            if (v && v->Kind() == PdfObjKind::Array) {
                const auto* many = dynamic_cast<IPdfArray*>(v.get());
                v = many && many->Count() > 0 ? fields.ImpDerefLocal(many->Items(0)) : nullptr;
            }
            value = PdfGetStr(v);
        }
    }
    return Hand(doc.Part<FieldQueryBuffers>().expValue, std::move(value), text);
}

int32_t AddFieldToActionH(TRuzuvAduDoc& doc, int32_t action, uint32_t field, FieldRefusal& why) {
    Actions& actions = doc.Part<Actions>();
    if (action < 1 || action > actions.ActionCount()) {
        // Filled in directly since the result here is a count, not a bool. The 0 cannot be
        // mistaken for success: a list that has just been appended to has at least one entry.
        why = {kErrInvalidHandle, kErrClassArgument, "Invalid action handle!"};
        return 0;
    }
    auto& lists = actions.actionFieldLists;
    // The table is brought up to the number of actions on demand and is not shrunk here, so
    // existing lists stay. With three actions and an empty table, adding to action 2 makes three
    // lists, fills the second and returns 1. A field added twice is listed twice.
    if (lists.size() < static_cast<size_t>(actions.ActionCount()))
        lists.resize(static_cast<size_t>(actions.ActionCount()));
    auto& list = lists[static_cast<size_t>(action) - 1];
    // Handles cross the action records as the host passed them.
    list.push_back(static_cast<int32_t>(field));
    return static_cast<int32_t>(list.size());
}

}  // namespace zorva
