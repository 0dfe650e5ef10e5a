// Creating form fields on the current page. Each creator builds one widget
// dictionary (keys in the order they are written) and one record; the
// writer adds pages, appearances and links at save. A widget of the name
// of a field of the same kind joins it as a group; a name already taken by
// a field of another kind is refused, since readers would merge the two.

#include <array>
#include <utility>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "forms/signature_fields.h"
#include "foundation/number_text.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

// Creators return a handle on success, so these two values must stay outside the range of handles.
// Begin uses 1 for "go on", and its callers pass other results straight through.
constexpr int32_t kFailed = 0;
constexpr int32_t kTooSmall = -1;

// Where a new widget goes: the group it joins (-1 none) and the group
// field it is listed under (0 none).
struct Placement {
    int32_t group = -1;
    uint32_t linkParent = 0;
};

// Fills in the reason and returns the failure code, so a caller can refuse in a single return
// statement.
int32_t Refused(FieldRefusal& why, int32_t code, int32_t flags, std::string reason) {
    why = {code, flags, std::move(reason)};
    return kFailed;
}

// Steps every creator takes first: an open document and page, and, for
// widgets that have one, a size of at least 4 by 4. 1 to go on.
int32_t Begin(TRuzuvAduDoc& doc, bool sizeCheck, double width, double height, FieldRefusal& why) {
    if (!doc.content.open) return Refused(why, kErrNoOpenPage, kErrClassState, "No open document!");
    if (doc.content.currentPage < 0) return Refused(why, kErrNoOpenPage, kErrClassState, "No open page!");
    // Exactly 4 is accepted. A width of 3.9 gives -1 instead of 0, which lets the caller tell a
    // size problem from the other refusals.
    if (sizeCheck && (width < 4 || height < 4)) {
        why = {kErrInvalidValue, kErrClassArgument, "A field must be at least 4 units wide and high!"};
        return kTooSmall;
    }
    return 1;
}

// A created group field (no widget, no type) with that handle, or null.
const AcroField* GroupFieldOf(FormFields& fields, uint32_t handle) {
    // The result points into createdFields and would dangle once Append makes that vector grow.
    // The callers use it only as a yes or no.
    const int32_t at = fields.FindFieldIdxByHandle(handle);
    if (at < 0) return nullptr;
    const AcroField& f = fields.createdFields[static_cast<size_t>(at)];
    // A field with /FT is an ordinary field, even without a widget; the missing type is what
    // identifies a pure group.
    return !f.hasWidget && f.fieldDict && !f.fieldDict->HasKey("FT") ? &f : nullptr;
}

bool SameKind(const IPdfDict& dict, const std::string& type, int32_t kind) {
    // /FT alone is not enough, since check boxes and radio buttons are both "Btn"; the flags in
    // /Ff tell them apart, and a missing /Ff counts as 0. An empty type never matches.
    return !type.empty() && PdfGetName(dict.Get("FT")) == type &&
           FieldKindOf(type, PdfGetInt(dict.Get("Ff"), 0)) == kind;
}

// Decides where a widget of that name, type and kind goes among the
// fields listed under scope (0: the form's root). canJoin is false for the
// kinds that never share a name. 0 when the name is taken by a field it
// cannot join.
bool PlaceByName(TRuzuvAduDoc& doc, const std::string& name, uint32_t scope, const std::string& type,
                 int32_t kind, bool canJoin, Placement& place, FieldRefusal& why) {
    // The starting answer is a field of its own, listed under scope. The branches below replace it
    // only when a group is joined.
    place = {-1, scope};
    // Nameless widgets skip the search, so any number of them can exist side by side.
    if (name.empty()) return true;
    FormFields& fields = doc.Part<FormFields>();
    // At the root, ResolveFieldGroup gets the first try at finding a group. Only when it finds
    // none does the search below decide whether the name is free or taken.
    if (scope == 0 && canJoin) {
        place.group = fields.ResolveFieldGroup(name, 0, type, kind);
        if (place.group >= 0) {
            place.linkParent = 0;
            return true;
        }
    }
    const auto clash = [&] {
        why = {kErrInvalidValue, kErrClassArgument, "The name \"" + name + "\" is taken by another field!"};
        return false;
    };
    const FormFields::NamedInScope named = fields.FieldsNamedIn(scope, name);
    if (!named.created.empty()) {
        // The first created field of that name decides. The kind is compared before
        // PromoteFieldToGroup can run, so a clash does not turn the existing field into a group.
        const size_t i = named.created.front();
        const AcroField& f = fields.createdFields[i];
        if (!canJoin || !SameKind(*CreatedNameDict(fields, f), type, kind)) return clash();
        // Inside a group field: join the field of that name there.
        place.group = f.ownGroupIndex >= 0 ? f.ownGroupIndex : fields.PromoteFieldToGroup(i);
        // The widget now belongs to the group and must not be linked under scope a second time.
        place.linkParent = 0;
        return true;
    }
    // An imported field that gets this far is a clash whatever its kind, because no group was
    // found for it above.
    if (named.importedRoot) return clash();
    return true;
}

// Placement of a widget that may name a parent: a group field takes it as
// a kid, a field of the same kind as a further widget.
bool Place(TRuzuvAduDoc& doc, const std::string& name, int32_t parent, const std::string& type, int32_t kind,
           Placement& place, FieldRefusal& why) {
    // Any parent below 1 means none, and the name is then looked up at the root of the form.
    if (parent < 1) return PlaceByName(doc, name, 0, type, kind, true, place, why);
    FormFields& fields = doc.Part<FormFields>();
    if (GroupFieldOf(fields, static_cast<uint32_t>(parent)))
        return PlaceByName(doc, name, static_cast<uint32_t>(parent), type, kind, true, place, why);
    // The parent is no group field, so it has to be a created field that the new widget can join;
    // a handle not found among those is refused as invalid.
    const int32_t at = fields.FindFieldIdxByHandle(static_cast<uint32_t>(parent));
    if (at < 0) {
        why = {kErrInvalidHandle, kErrClassArgument, "Invalid handle!"};
        return false;
    }
    // Here the parent picks the group, and a negative result means that its type or kind does not
    // fit.
    place = {fields.ResolveFieldGroup(name, parent, type, kind), 0};
    if (place.group < 0) {
        why = {kErrInvalidValue, kErrClassArgument, "The parent field is of another kind!"};
        return false;
    }
    return true;
}

IPtr<IPdfDict> Widget() {
    IPtr<IPdfDict> d = PdfDict();
    d->Put("Type", PdfNameObj("Annot"));
    d->Put("Subtype", PdfNameObj("Widget"));
    return d;
}

void PutRect(TRuzuvAduDoc& doc, IPdfDict& d, double x, double y, double width, double height) {
    const std::array<double, 4> r = ComputeAnnotRect(doc, x, y, width, height);
    IPtr<IPdfArray> rect = PdfArray();
    for (double v : r) rect->Add(PdfReal(v));
    d.Put("Rect", rect);
    d.Put("F", PdfInt(4));
}

std::string DefaultAppearance(TRuzuvAduDoc& doc, const char* smallSize) {
    // A document size of 1 or less counts as not set, and the caller's fallback is written: "0"
    // for text fields, "10" for push buttons. With a size of 12 the text is "/Helv 12 Tf 0 g".
    const double size = doc.Part<DocFonts>().fontSize;
    return std::string("/Helv ") + (size > 1.0 ? FloatToStrInv(size) : std::string(smallSize)) + " Tf 0 g";
}

// Step 6 of every creator: the record, its handle from the counter that
// annotations share, and the link under a group field.
int32_t Append(TRuzuvAduDoc& doc, AcroField&& record, const Placement& place) {
    FormFields& fields = doc.Part<FormFields>();
    Annotations& annots = doc.Part<Annotations>();
    // Annotations and fields draw from one counter, so a handle is never given to both. The
    // counter moves on before the record is stored.
    record.handle = annots.nextHandle;
    record.pageIndex = doc.content.currentPage;
    record.groupIndex = place.group;
    annots.nextHandle = record.handle + 1;
    fields.createdFields.push_back(std::move(record));
    // The record has been moved into the vector, so its handle is read from there.
    const uint32_t handle = fields.createdFields.back().handle;
    // Only a widget that joined no group needs a link; a group member is already tied to its field
    // by groupIndex.
    if (place.linkParent != 0 && place.group < 0) fields.fieldParentLinks.push_back({place.linkParent, handle});
    // The colour setters for the current field find their target through this handle.
    fields.lastFieldHandle = handle;
    return static_cast<int32_t>(handle);
}

AcroField NewRecord(IPtr<IPdfDict> dict, bool widget = true) {
    AcroField f;
    f.fieldDict = std::move(dict);
    f.hasWidget = widget;
    return f;
}

int32_t AddButtonWidget(TRuzuvAduDoc& doc, bool radio, const std::string& name, const std::string& exportValue,
                        bool checked, double x, double y, double width, double height, int32_t parent,
                        FieldRefusal& why) {
    if (const int32_t go = Begin(doc, true, width, height, why); go != 1) return go;
    // Without an export value the on state is "On" for a radio button and "Yes" for a check box.
    // The same name goes into /V, /AS and the record, which must agree for the button to show as
    // on.
    const std::string on = !exportValue.empty() ? exportValue : radio ? "On" : "Yes";
    const std::string mark = radio ? "l" : CheckBoxCharOf(doc.misc.checkBoxChar);
    Placement place;
    if (!Place(doc, name, parent, "Btn", radio ? kFieldRadioButton : kFieldCheckBox, place, why)) return kFailed;
    FormFields& fields = doc.Part<FormFields>();
    IPtr<IPdfDict> d = Widget();
    PutRect(doc, *d, x, y, width, height);
    // A field of its own carries type, name and value. A widget that joins a group leaves them
    // out, since they belong to the group's dictionary.
    if (place.group < 0) {
        d->Put("FT", PdfNameObj("Btn"));
        if (radio) d->Put("Ff", PdfInt(kFfRadio));
        d->Put("T", PdfLitStr(name));
        d->Put("V", PdfNameObj(checked ? on : "Off"));
        d->Put("AS", PdfNameObj(checked ? on : "Off"));
    } else {
        // The value is the group's; this widget shows it.
        IPtr<IPdfDict> group = fields.fieldRoots[static_cast<size_t>(place.group)].groupDict;
        // An unchecked widget leaves the group's value alone, so adding it does not clear an
        // earlier choice.
        if (checked) group->Put("V", PdfNameObj(on));
        d->Put("AS", PdfNameObj(checked ? on : "Off"));
        // At most one widget of a group stays on: after "a" and then "b" are added checked, /V is
        // "b" and the widget of "a" shows Off. The new record is not appended yet, so the loop
        // cannot switch off the widget being made.
        if (checked)
            for (size_t at : fields.GroupMembers(place.group)) {
                ++fields.nameIndex.recordsRead;
                if (const IPtr<IPdfDict>& sibling = fields.createdFields[at].fieldDict)
                    sibling->Put("AS", PdfNameObj("Off"));
            }
    }
    IPtr<IPdfDict> mk = PdfDict();
    mk->Put("CA", PdfLitStr(mark));
    d->Put("MK", mk);
    AcroField rec = NewRecord(d);
    // An unchecked widget has only "Off" in /AS, so the record is what keeps the name of its on
    // state.
    rec.hasOnState = true;
    rec.onStateName = on;
    rec.checkChar = mark;
    return Append(doc, std::move(rec), place);
}

}  // namespace

std::string CheckBoxCharOf(int32_t code) {
    static const char* const kChars[] = {"l", "8", "5", "6", "7", "u", "n", "H"};
    // Codes count from 1, so 2 picks "8"; any code outside 1 to 8 gives "4".
    return code >= 1 && code <= 8 ? kChars[code - 1] : "4";
}

int32_t AddTextField(TRuzuvAduDoc& doc, const std::string& name, bool multiLine, int32_t maxLen, double x,
                     double y, double width, double height, int32_t parent, FieldRefusal& why) {
    if (const int32_t go = Begin(doc, true, width, height, why); go != 1) return go;
    Placement place;
    if (!Place(doc, name, parent, "Tx", kFieldText, place, why)) return kFailed;
    IPtr<IPdfDict> d = Widget();
    PutRect(doc, *d, x, y, width, height);
    // Each widget gets its own /DA, also inside a group.
    d->Put("DA", PdfLitStr(DefaultAppearance(doc, "0")));
    // Line mode and length limit belong to the field, so both arguments have no effect when the
    // widget joins an existing one.
    if (place.group < 0) {
        d->Put("FT", PdfNameObj("Tx"));
        d->Put("T", PdfLitStr(name));
        if (multiLine) d->Put("Ff", PdfInt(kFfMultiLine));
        // Zero or a negative number means no limit, and the key is left out.
        if (maxLen > 0) d->Put("MaxLen", PdfInt(maxLen));
    }
    return Append(doc, NewRecord(d), place);
}

int32_t CreateBarcodeFieldH(TRuzuvAduDoc& doc, const std::string& name, double x, double y, double width,
                            double height, const std::string& caption, FieldRefusal& why) {
    if (const int32_t go = Begin(doc, false, width, height, why); go != 1) return go;
    Placement place;
    // The type is left empty because no join is allowed; any field that already has this name at
    // the root is a clash.
    if (!PlaceByName(doc, name, 0, "", kFieldText, false, place, why)) return kFailed;
    IPtr<IPdfDict> d = Widget();
    d->Put("FT", PdfNameObj("Tx"));
    d->Put("T", PdfLitStr(name));
    PutRect(doc, *d, x, y, width, height);
    if (!caption.empty()) d->Put("V", PdfLitStr(caption));
    const int32_t handle = Append(doc, NewRecord(d), place);
    // The caption is filed under the handle, which exists only after Append. An empty caption gets
    // no /V but still has an entry here.
    doc.Part<FormFields>().barcodeCaptions[static_cast<uint32_t>(handle)] = caption;
    return handle;
}

int32_t AddPushButton(TRuzuvAduDoc& doc, const std::string& name, const std::string& caption, double x,
                      double y, double width, double height, FieldRefusal& why) {
    if (const int32_t go = Begin(doc, true, width, height, why); go != 1) return go;
    Placement place;
    // Push buttons carry no value to share, so a name in use is refused even when another push
    // button holds it.
    if (!PlaceByName(doc, name, 0, "", kFieldPushButton, false, place, why)) return kFailed;
    IPtr<IPdfDict> d = Widget();
    d->Put("FT", PdfNameObj("Btn"));
    d->Put("Ff", PdfInt(kFfPushButton));
    d->Put("T", PdfLitStr(name));
    PutRect(doc, *d, x, y, width, height);
    d->Put("DA", PdfLitStr(DefaultAppearance(doc, "10")));
    IPtr<IPdfDict> mk = PdfDict();
    mk->Put("CA", PdfLitStr(caption));
    d->Put("MK", mk);
    return Append(doc, NewRecord(d), place);
}

int32_t AddCheckBox(TRuzuvAduDoc& doc, const std::string& name, const std::string& exportValue, bool checked,
                    double x, double y, double width, double height, int32_t parent, FieldRefusal& why) {
    return AddButtonWidget(doc, false, name, exportValue, checked, x, y, width, height, parent, why);
}

int32_t AddRadioButton(TRuzuvAduDoc& doc, const std::string& name, const std::string& exportValue,
                       bool checked, double x, double y, double width, double height, int32_t parent,
                       FieldRefusal& why) {
    return AddButtonWidget(doc, true, name, exportValue, checked, x, y, width, height, parent, why);
}

int32_t AddChoiceField(TRuzuvAduDoc& doc, const std::string& name, bool combo, bool sorted, double x, double y,
                       double width, double height, FieldRefusal& why) {
    if (const int32_t go = Begin(doc, true, width, height, why); go != 1) return go;
    Placement place;
    if (!PlaceByName(doc, name, 0, "", combo ? kFieldComboBox : kFieldListBox, false, place, why))
        return kFailed;
    IPtr<IPdfDict> d = Widget();
    d->Put("FT", PdfNameObj("Ch"));
    d->Put("T", PdfLitStr(name));
    PutRect(doc, *d, x, y, width, height);
    // Font size is fixed at 12 here; the document's current size is not used as it is for text
    // fields and push buttons.
    d->Put("DA", PdfLitStr("/Helv 12 Tf 0 g"));
    // The empty list is there from the start, so AddValToChoiceField can append to it directly.
    d->Put("Opt", PdfArray());
    // The two flags are independent and may both be set. For an unsorted list box the sum is 0 and
    // /Ff is left out.
    const int64_t flags = (combo ? kFfCombo : 0) | (sorted ? kFfSort : 0);
    if (flags != 0) d->Put("Ff", PdfInt(flags));
    return Append(doc, NewRecord(d), place);
}

uint32_t AddSigField(TRuzuvAduDoc& doc, const std::string& name, double x, double y, double width, double height,
                     FieldRefusal& why) {
    // The return type is unsigned, so every refusal becomes 0. No minimum size is asked for, which
    // allows a signature field of zero size.
    if (Begin(doc, false, width, height, why) != 1) return 0;
    Placement place;
    if (!PlaceByName(doc, name, 0, "", kFieldSignature, false, place, why)) return 0;
    IPtr<IPdfDict> d = Widget();
    d->Put("FT", PdfNameObj("Sig"));
    d->Put("T", PdfLitStr(name));
    PutRect(doc, *d, x, y, width, height);
    const int32_t handle = Append(doc, NewRecord(d), place);
    // Set only after the field exists, so a refused call does not leave the form claiming a
    // signature field.
    doc.Part<FormFields>().hasSigField = true;
    return static_cast<uint32_t>(handle);
}

int32_t CreateGroupFieldH(TRuzuvAduDoc& doc, const std::string& name, int32_t parent, FieldRefusal& why) {
    if (const int32_t go = Begin(doc, false, 0, 0, why); go != 1) return go;
    uint32_t scope = 0;
    if (parent >= 1) {
        // Only a group field may hold another group; an ordinary field is refused as a parent just
        // like an unknown handle.
        if (!GroupFieldOf(doc.Part<FormFields>(), static_cast<uint32_t>(parent)))
            return Refused(why, kErrInvalidHandle, kErrClassArgument, "Invalid handle!");
        scope = static_cast<uint32_t>(parent);
    }
    Placement place;
    // The name has to be free only within its scope, so "city" can exist under two different
    // groups. A second group of that name in the same scope is refused, not merged.
    if (!PlaceByName(doc, name, scope, "", kFieldUnknown, false, place, why)) return kFailed;
    IPtr<IPdfDict> d = PdfDict();
    d->Put("T", PdfLitStr(name));
    d->Put("Kids", PdfArray());
    // There is no /FT and the record has no widget, which is exactly what GroupFieldOf checks when
    // this handle is later given as a parent.
    return Append(doc, NewRecord(d, false), place);
}

}  // namespace zorva
