// Text values and button states. A value belongs to the field, not to one
// of its widgets: it goes to the group of a created widget and to the
// parent of an imported widget kid, and every widget's /AS follows it, so
// readers see one value however many widgets show it.

#include "document/doc.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"

namespace zorva {

namespace {

// Fills why and returns false in one go, so a setter can refuse with a single return statement. It
// writes nothing to the document, and its callers use it before their first Put.
bool NoField(FieldRefusal& why) {
    why = {kErrInvalidHandle, kErrClassArgument, "Invalid handle!"};
    return false;
}

// The text in wanted lands in the middle of the sentence, so it must bring its own article, as in
// "a check box or radio button".
bool WrongKind(FieldRefusal& why, const char* wanted) {
    why = {kErrInvalidValue, kErrClassArgument, std::string("The field is not ") + wanted + "!"};
    return false;
}

// The group a created record belongs to, or null.
FieldRoot* GroupOf(FormFields& fields, const AcroField& f) {
    // A negative index means the record has no group. The pointer returned leads into the
    // fieldRoots vector, so it goes stale as soon as a group is added, for instance by
    // PromoteFieldToGroup.
    if (f.groupIndex < 0 || static_cast<size_t>(f.groupIndex) >= fields.fieldRoots.size()) return nullptr;
    return &fields.fieldRoots[static_cast<size_t>(f.groupIndex)];
}

// The on-state name of a created button widget: the name its creator gave
// it, else its own /AS unless that is Off, else Yes.
std::string CreatedOnState(const AcroField& f) {
    if (f.hasOnState && !f.onStateName.empty()) return f.onStateName;
    std::string as = f.fieldDict ? PdfGetName(f.fieldDict->Get("AS")) : std::string();
    return as.empty() || as == "Off" ? "Yes" : as;
}

// Every widget of group index g shows its on state when the group's value
// names it, else Off.
void SyncGroupStates(FormFields& fields, int32_t g) {
    // The group's /V is the only input here, so callers must store the new value before they call
    // this. The index g is not checked; callers pass one that GroupOf has already accepted.
    const std::string value = PdfGetName(fields.fieldRoots[static_cast<size_t>(g)].groupDict->Get("V"));
    // The member list is a reference into the group index, so the loop may change dictionaries but
    // must not add, remove or regroup records.
    for (size_t at : fields.GroupMembers(g)) {
        AcroField& f = fields.createdFields[at];
        ++fields.nameIndex.recordsRead;
        if (!f.fieldDict) continue;
        const std::string on = CreatedOnState(f);
        // The comparison is by name: with the value B, widgets named A, B and B end up as Off, B
        // and B.
        f.fieldDict->Put("AS", PdfNameObj(on == value ? on : "Off"));
    }
}

}  // namespace

// The first key of /AP /N other than Off wins, so states Off and Choice1 give Choice1. Without
// such a key the widget's own /AS is used, and the answer is empty if that is Off too. Callers
// turn an empty answer into Yes.
std::string WidgetOnStateName(TRuzuvAduDoc& doc, const IPtr<IPdfDict>& widget) {
    if (!widget) return {};
    const FormFields& fields = doc.Part<FormFields>();
    const IPtr<IPdfObj> ap = fields.ImpDerefLocal(widget->Get("AP"));
    if (const auto* apDict = ap && ap->Kind() == PdfObjKind::Dict ? dynamic_cast<IPdfDict*>(ap.get()) : nullptr) {
        const IPtr<IPdfObj> n = fields.ImpDerefLocal(apDict->Get("N"));
        if (const auto* states = n && n->Kind() == PdfObjKind::Dict ? dynamic_cast<IPdfDict*>(n.get()) : nullptr) {
            for (int32_t i = 0; i < states->Count(); ++i)
                if (states->KeyAt(i) != "Off") return states->KeyAt(i);
        }
    }
    std::string as = PdfGetName(widget->Get("AS"));
    return as == "Off" ? std::string() : as;
}

void MarkImportedFieldAPDirty(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    AcroField* rec = fields.FindImportedField(handle);
    if (!rec) return;
    // Starting from the parent makes one changed widget mark its siblings as well, since they show
    // the same value.
    if (rec->widgetKid && rec->parentHandle > 0)
        if (AcroField* parent = fields.FindImportedField(static_cast<uint32_t>(rec->parentHandle))) rec = parent;
    rec->apDirty = true;
    // The kid list is copied because each FindImportedField below may import pending annotations,
    // which can move the records and leave rec dangling.
    const std::vector<int32_t> kids = rec->kidHandles;
    for (int32_t kid : kids)
        if (AcroField* k = fields.FindImportedField(static_cast<uint32_t>(kid))) k->apDirty = true;
}

bool SetTextFieldValue(TRuzuvAduDoc& doc, uint32_t handle, const std::string& value, const std::string& def,
                       int32_t align, FieldRefusal& why) {
    FormFields& fields = doc.Part<FormFields>();
    IPtr<IPdfDict> dict = fields.ResolveFieldDictH(handle);
    if (!dict) return NoField(why);
    const int32_t kind = fields.FieldKindH(handle);
    // These kinds keep a state name or a signature in /V, or no value at all, so a literal string
    // would not fit them.
    if (kind == kFieldPushButton || kind == kFieldCheckBox || kind == kFieldRadioButton ||
        kind == kFieldSignature)
        return WrongKind(why, "a text or choice field");
    DrainPendingFields(doc);
    if (AcroField* rec = fields.FindImportedField(handle)) {
        // A widget kid's own dictionary is not where the value lives, so the target moves up to
        // the parent; if that cannot be resolved, the kid's dictionary stays the target.
        if (rec->widgetKid && rec->parentHandle >= 1)
            if (IPtr<IPdfDict> parent = fields.ResolveFieldDictH(static_cast<uint32_t>(rec->parentHandle)))
                dict = parent;
        MarkImportedFieldAPDirty(doc, handle);
    } else if (const int32_t at = fields.FindFieldIdxByHandle(handle); at >= 0) {
        // ResolveFieldDictH already gives the group dictionary for a group's first widget, but a
        // further widget gets its own, so the group must be looked up here.
        if (FieldRoot* group = GroupOf(fields, fields.createdFields[static_cast<size_t>(at)]))
            dict = group->groupDict;
    }
    dict->Put("V", PdfLitStr(value));
    // An empty def leaves an existing /DV untouched, and likewise only an align of 1 or 2 writes
    // /Q.
    if (!def.empty()) dict->Put("DV", PdfLitStr(def));
    if (align == 1 || align == 2) dict->Put("Q", PdfInt(align));
    return true;
}

// Three shapes are handled: a widget kid, whose value sits in its parent; a parent with kids,
// where one kid's state must be chosen; and a field that is its own widget, which gets /V and /AS
// together and returns early.
bool SetImportedBtnState(TRuzuvAduDoc& doc, uint32_t handle, bool on) {
    FormFields& fields = doc.Part<FormFields>();
    AcroField* r = fields.FindImportedField(handle);
    if (!r || !r->fieldDict) return false;
    // /FT and /Ff are read with inheritance, because a widget kid often leaves both to its parent.
    if (PdfGetName(fields.FieldGetInh(handle, "FT")) != "Btn") return false;
    if (PdfGetInt(fields.FieldGetInh(handle, "Ff"), 0) & kFfPushButton) return false;
    // Lookups below may drain and so move records: work on copies.
    const bool isKid = r->widgetKid;
    const int32_t parentHandle = r->parentHandle;
    const IPtr<IPdfDict> ownDict = r->fieldDict;
    const std::vector<int32_t> ownKids = r->kidHandles;

    IPtr<IPdfDict> owner;
    std::vector<int32_t> kids;
    std::string s;
    if (isKid) {
        // Without a usable parent record the kid stays its own owner with an empty kid list, and
        // the last step of the method then sets its /AS.
        owner = ownDict;
        kids.clear();
        if (parentHandle >= 1)
            if (AcroField* p = fields.FindImportedField(static_cast<uint32_t>(parentHandle)); p && p->fieldDict) {
                owner = p->fieldDict;
                kids = p->kidHandles;
            }
        s = WidgetOnStateName(doc, ownDict);
    } else if (!ownKids.empty()) {
        owner = ownDict;
        kids = ownKids;
        // A parent's handle names no particular widget, so the state already selected is
        // preferred. With kids A, B and C, a /V of B picks B, while a /V of Off leaves the first,
        // A.
        const std::string cur = PdfGetName(ownDict->Get("V"));
        for (int32_t kid : kids) {
            AcroField* k = fields.FindImportedField(static_cast<uint32_t>(kid));
            const std::string name = k ? WidgetOnStateName(doc, k->fieldDict) : std::string();
            if (s.empty() || name == cur) s = name;
            if (name == cur && !cur.empty() && cur != "Off") break;
        }
    } else {
        s = WidgetOnStateName(doc, ownDict);
        if (s.empty()) s = "Yes";
        ownDict->Put("V", PdfNameObj(on ? s : "Off"));
        ownDict->Put("AS", PdfNameObj(on ? s : "Off"));
        return true;
    }
    if (s.empty()) s = "Yes";
    const std::string cur2 = PdfGetName(fields.ImpDerefLocal(owner->Get("V")));
    // Switching off a widget that is not the selected one leaves the value.
    if (isKid && !on && cur2 != s) {
        // Only this widget's /AS is written; its siblings keep showing the selected state.
        ownDict->Put("AS", PdfNameObj("Off"));
        return true;
    }
    owner->Put("V", PdfNameObj(on ? s : "Off"));
    for (int32_t kid : kids) {
        AcroField* k = fields.FindImportedField(static_cast<uint32_t>(kid));
        if (!k || !k->fieldDict) continue;
        std::string name = WidgetOnStateName(doc, k->fieldDict);
        if (name.empty()) name = "Yes";
        // Kids that share the on name switch together, and the others go Off, which keeps a radio
        // group exclusive. When on is false, every kid goes Off.
        k->fieldDict->Put("AS", PdfNameObj(on && name == s ? name : "Off"));
    }
    // A lone widget that is its own field and no kid of the owner.
    if (owner == ownDict && kids.empty()) ownDict->Put("AS", PdfNameObj(on ? s : "Off"));
    return true;
}

bool SetCheckBoxStateH(TRuzuvAduDoc& doc, uint32_t handle, bool checked, FieldRefusal& why) {
    FormFields& fields = doc.Part<FormFields>();
    const IPtr<IPdfDict> dict = fields.ResolveFieldDictH(handle);
    if (!dict) return NoField(why);
    const int32_t kind = fields.FieldKindH(handle);
    if (kind != kFieldCheckBox && kind != kFieldRadioButton) return WrongKind(why, "a check box or radio button");
    // Imported fields have no FieldRoot, so they take their own path before the created records
    // are searched.
    if (fields.FindImportedField(handle)) {
        if (SetImportedBtnState(doc, handle, checked)) return true;
        return WrongKind(why, "a check box or radio button");
    }
    const int32_t at = fields.FindFieldIdxByHandle(handle);
    if (at < 0) {
        // A group's own handle is its first widget's, found above; nothing
        // else reaches here.
        return NoField(why);
    }
    AcroField& f = fields.createdFields[static_cast<size_t>(at)];
    const std::string on = CreatedOnState(f);
    if (FieldRoot* group = GroupOf(fields, f)) {
        const std::string cur = PdfGetName(group->groupDict->Get("V"));
        // Switching off a widget that is not the selected one leaves the value.
        if (checked)
            group->groupDict->Put("V", PdfNameObj(on));
        else if (cur == on)
            group->groupDict->Put("V", PdfNameObj("Off"));
        // Runs even if /V did not change, bringing each widget's /AS in line. If the value is A
        // and B gets checked, /V becomes B, A's widget goes Off and B's goes on.
        SyncGroupStates(fields, f.groupIndex);
        return true;
    }
    f.fieldDict->Put("V", PdfNameObj(checked ? on : "Off"));
    f.fieldDict->Put("AS", PdfNameObj(checked ? on : "Off"));
    return true;
}

// Takes the state name itself instead of on or off, and answers false for imported fields. An
// empty value means Off. In a group, a name that no widget carries leaves all of them Off.
bool SetCreatedBtnValueH(TRuzuvAduDoc& doc, uint32_t handle, const std::string& value) {
    FormFields& fields = doc.Part<FormFields>();
    const int32_t at = fields.FindFieldIdxByHandle(handle);
    if (at < 0) return false;
    const int32_t kind = fields.FieldKindH(handle);
    if (kind != kFieldCheckBox && kind != kFieldRadioButton) return false;
    AcroField& f = fields.createdFields[static_cast<size_t>(at)];
    const std::string v = value.empty() ? std::string("Off") : value;
    if (FieldRoot* group = GroupOf(fields, f)) {
        group->groupDict->Put("V", PdfNameObj(v));
        SyncGroupStates(fields, f.groupIndex);
        return true;
    }
    if (!f.fieldDict) return false;
    f.fieldDict->Put("V", PdfNameObj(v));
    f.fieldDict->Put("AS", PdfNameObj(v));
    return true;
}

// Writes only /DV, the value a form reset restores, so /V and the /AS of the widgets stay as they
// are.
bool SetCheckBoxDefStateH(TRuzuvAduDoc& doc, uint32_t handle, bool checked, FieldRefusal& why) {
    FormFields& fields = doc.Part<FormFields>();
    IPtr<IPdfDict> dict = fields.ResolveFieldDictH(handle);
    if (!dict) return NoField(why);
    const int32_t kind = fields.FieldKindH(handle);
    if (kind != kFieldCheckBox && kind != kFieldRadioButton) return WrongKind(why, "a check box or radio button");
    std::string name;
    if (const int32_t at = fields.FindFieldIdxByHandle(handle); at >= 0) {
        const AcroField& f = fields.createdFields[static_cast<size_t>(at)];
        // For a grouped widget the default goes to the group, next to the /V it belongs with,
        // while the name still comes from the widget asked for.
        if (FieldRoot* group = GroupOf(fields, f)) dict = group->groupDict;
        name = CreatedOnState(f);
    } else {
        name = PdfGetName(dict->Get("V"));
        if (name.empty()) name = PdfGetName(dict->Get("AS"));
        if (name.empty() || name == "Off") name = "Yes";
    }
    dict->Put("DV", PdfNameObj(checked ? name : "Off"));
    return true;
}

// The answer 0 stands for no limit as well as for no such field. The limit may be inherited from a
// parent or group.
int32_t GetMaxFieldLenH(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.ResolveFieldDictH(handle)) return 0;
    const int64_t v = PdfGetInt(fields.FieldGetInh(handle, "MaxLen"), 0);
    // The value is read as 64 bits and checked before narrowing: 3000000000 exceeds INT32_MAX and
    // gives 0 instead of wrapping to a negative length.
    return v > 0 && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
}

}  // namespace zorva
