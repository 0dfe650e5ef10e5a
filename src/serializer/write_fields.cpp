// Created form fields: each is one dictionary, field and widget at once
// (a group's dictionary holds the field entries of several widgets). The
// writer completes it with what only it knows (page, appearances, group,
// parent and kids), adds the defaults readers need and writes it with its
// generated appearance streams.

#include <initializer_list>
#include <unordered_map>

#include "document/doc.h"
#include "forms/check_marks.h"
#include "forms/form_fields.h"
#include "forms/signature_fields.h"
#include "serializer/doc_serializer.h"
#include "serializer/field_appearances.h"

namespace zorva {

namespace {

// The group a created widget belongs to, or null.
const FieldRoot* GroupOf(const FormFields& fields, const AcroField& f) {
    // The index is checked at both ends, so a field without a group, or with an index past the
    // table, simply counts as ungrouped.
    if (f.groupIndex < 0 || static_cast<size_t>(f.groupIndex) >= fields.fieldRoots.size()) return nullptr;
    return &fields.fieldRoots[static_cast<size_t>(f.groupIndex)];
}

// The field's type: its own, else its group's.
std::string FieldType(const FormFields& fields, const AcroField& f) {
    std::string ft = PdfGetName(f.fieldDict->Get("FT"));
    if (ft.empty())
        if (const FieldRoot* g = GroupOf(fields, f)) ft = PdfGetName(g->groupDict->Get("FT"));
    return ft;
}

// An own /Ff of 0 counts as missing and the group's flags are used, so a widget cannot clear its
// group's flags by holding 0.
int64_t FieldFlags(const FormFields& fields, const AcroField& f) {
    int64_t ff = PdfGetInt(f.fieldDict->Get("Ff"), 0);
    if (ff == 0)
        if (const FieldRoot* g = GroupOf(fields, f)) ff = PdfGetInt(g->groupDict->Get("Ff"), 0);
    return ff;
}

// With reals false each value is cut to a whole number: 0.75294 would become 0, so fractional
// colours must pass true.
IPtr<IPdfArray> Numbers(std::initializer_list<double> values, bool reals) {
    IPtr<IPdfArray> a = PdfArray();
    for (double v : values) a->Add(reals ? PdfReal(v) : PdfInt(static_cast<int64_t>(v)));
    return a;
}

// Gives null for a missing object and for anything that is not a direct dictionary, a reference
// included.
IPtr<IPdfDict> PlainDict(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Dict ? DynamicIPtrCast<IPdfDict>(obj) : nullptr;
}

}  // namespace

// 0 means no template to show, either because no handle is known for the field or because its
// template has no number. Reads templateNums_ through TemplateNum, so NumberGraphics must run
// before NumberFields and WriteFields.
uint32_t DocSerializer::SigAPTmplObjNum(const IPdfDict* dict) const {
    const int32_t handle = SigAPTemplateFor(doc_, dict);
    return handle > 0 ? TemplateNum(handle) : 0;
}

// Hands out the object numbers WriteFields later writes under. Returns true when some check box or
// radio button will draw its mark with the ZaDb font, so that the caller knows the font is needed.
bool DocSerializer::NumberFields() {
    const FormFields& fields = doc_.Part<FormFields>();
    // One entry per created field, at the same index, all zero at first; a zero stays the sign for
    // "not written" in every later step.
    fieldNums_.assign(fields.createdFields.size(), FieldNums{});
    if (fields.createdFields.empty()) return false;
    const bool conformance = doc_.content.conformanceTarget >= 0;
    const bool sigAppearances = fields.sigAPRequested;
    bool needsZadb = false;
    // Page by page, and within a page in table order; a field whose page
    // is gone gets no number and is written nowhere.
    std::vector<std::vector<size_t>> byPage(static_cast<size_t>(pageCount_));
    for (size_t i = 0; i < fields.createdFields.size(); ++i) {
        const int32_t page = fields.createdFields[i].pageIndex;
        // The dictionary is checked here once: a field without one gets no number, and WriteFields
        // relies on that when it dereferences fieldDict.
        if (page >= 0 && page < pageCount_ && fields.createdFields[i].fieldDict)
            byPage[static_cast<size_t>(page)].push_back(i);
    }
    for (const std::vector<size_t>& onPage : byPage) {
        for (size_t i : onPage) {
            const AcroField& f = fields.createdFields[i];
            FieldNums& n = fieldNums_[i];
            // The field's number comes first, then those of its streams. WriteFields walks pages
            // and table in the same order, so if entry 2 is on page 0 and entry 0 on page 1, entry
            // 2 is numbered and written first.
            n.field = xref_.AllocObj();
            if (!f.hasWidget) continue;
            const std::string ft = FieldType(fields, f);
            const int64_t ff = FieldFlags(fields, f);
            // A signature field is drawn only once the host asked for a
            // signature appearance: then the field it drew shows its
            // template and every other one a generated frame.
            const bool sig = PdfGetName(f.fieldDict->Get("FT")) == "Sig";
            // The test uses the field's own type, not the group's, and WriteFields repeats it the
            // same way; the two must agree or a number would be left without an object.
            if (sig) {
                if (sigAppearances && SigAPTmplObjNum(f.fieldDict.get()) == 0) n.ap = xref_.AllocObj();
            } else if (ft == "Tx" || ft == "Ch" || (ft == "Btn" && !f.hasOnState && (ff & kFfPushButton))) {
                // One stream serves text fields, choices and push buttons, which have no states to
                // switch between.
                n.ap = xref_.AllocObj();
            } else if (ft == "Btn" && f.hasOnState) {
                // A button with an on state needs one stream for each state.
                n.off = xref_.AllocObj();
                n.on = xref_.AllocObj();
                // In a conformance save the marks are written without the ZaDb font, so it is not
                // asked for.
                if (!conformance) needsZadb = true;
            }
        }
    }
    return needsZadb;
}

// Adds the widgets of one page in table order. Only numbered fields are named, so NumberFields
// must have run; before it, fieldNums_ may be shorter than the table, which the loop bound allows
// for.
void DocSerializer::AddFieldWidgets(int32_t index, IPdfArray& annots) const {
    const FormFields& fields = doc_.Part<FormFields>();
    for (size_t i = 0; i < fields.createdFields.size() && i < fieldNums_.size(); ++i) {
        const AcroField& f = fields.createdFields[i];
        if (f.pageIndex == index && f.hasWidget && fieldNums_[i].field != 0)
            annots.Add(PdfRef(fieldNums_[i].field, 0));
    }
}

// Completes and writes the numbered fields. The entries go into the document's own dictionaries,
// not into copies, so they are still there after the save. Needs the numbers of pages, groups,
// fields and fonts to be settled.
void DocSerializer::WriteFields() {
    FormFields& fields = doc_.Part<FormFields>();
    if (fields.createdFields.empty() || pageCount_ == 0) return;
    const bool conformance = doc_.content.conformanceTarget >= 0;

    // The object a link end names: a field promoted to a group is written
    // as that group.
    std::unordered_map<uint32_t, size_t> byHandle;
    // With a repeated handle, emplace keeps the first field that has it.
    for (size_t i = 0; i < fields.createdFields.size(); ++i) byHandle.emplace(fields.createdFields[i].handle, i);
    // A group whose first widget was deleted still answers to its handle.
    const auto liveGroup = [&](uint32_t handle) -> int32_t {
        for (size_t g = 0; g < fields.fieldRoots.size() && g < groupNums_.size(); ++g)
            if (fields.fieldRoots[g].handle == handle && groupNums_[g] != 0) return static_cast<int32_t>(g);
        return -1;
    };
    // Tries the created fields first, then the groups. The result is 0 when the handle names
    // nothing that is written, and the link loop below drops such links.
    const auto objectOf = [&](uint32_t handle) -> uint32_t {
        const auto found = byHandle.find(handle);
        if (found == byHandle.end()) {
            const int32_t g = liveGroup(handle);
            return g >= 0 ? groupNums_[static_cast<size_t>(g)] : 0;
        }
        const AcroField& f = fields.createdFields[found->second];
        if (f.ownGroupIndex >= 0 && static_cast<size_t>(f.ownGroupIndex) < groupNums_.size())
            return groupNums_[static_cast<size_t>(f.ownGroupIndex)];
        return fieldNums_[found->second].field;
    };
    // Must make the same choices as objectOf: /Parent has to land in the very dictionary that is
    // written under the child's number.
    const auto dictOf = [&](uint32_t handle) -> IPtr<IPdfDict> {
        const auto found = byHandle.find(handle);
        if (found == byHandle.end()) {
            const int32_t g = liveGroup(handle);
            return g >= 0 ? fields.fieldRoots[static_cast<size_t>(g)].groupDict : nullptr;
        }
        const AcroField& f = fields.createdFields[found->second];
        if (f.ownGroupIndex >= 0 && static_cast<size_t>(f.ownGroupIndex) < fields.fieldRoots.size())
            return fields.fieldRoots[static_cast<size_t>(f.ownGroupIndex)].groupDict;
        return f.fieldDict;
    };

    // Members of each group; kids of each group field, which name their
    // parent back.
    std::vector<IPtr<IPdfArray>> members(fields.fieldRoots.size());
    // Every group gets an array, even one that ends up with no members, so the /Kids step below
    // never meets a null.
    for (IPtr<IPdfArray>& m : members) m = PdfArray();
    for (size_t i = 0; i < fields.createdFields.size(); ++i) {
        const AcroField& f = fields.createdFields[i];
        // Members follow table order; a field that got no number is left out, as a reference to it
        // would point nowhere.
        if (f.groupIndex >= 0 && static_cast<size_t>(f.groupIndex) < members.size() && fieldNums_[i].field != 0)
            members[static_cast<size_t>(f.groupIndex)]->Add(PdfRef(fieldNums_[i].field, 0));
    }
    std::unordered_map<uint32_t, IPtr<IPdfArray>> kids;
    for (const FieldParentLink& link : fields.fieldParentLinks) {
        const uint32_t parentNum = objectOf(link.parent);
        const uint32_t childNum = objectOf(link.child);
        const IPtr<IPdfDict> child = dictOf(link.child);
        // Both ends must be written objects, otherwise one side of the link would name a missing
        // one.
        if (parentNum == 0 || childNum == 0 || !child) continue;
        // The list is kept under the parent's handle and attached when that field is written; kids
        // appear in the order of the links.
        IPtr<IPdfArray>& list = kids[link.parent];
        if (!list) list = PdfArray();
        list->Add(PdfRef(childNum, 0));
        child->Put("Parent", PdfRef(parentNum, 0));
    }
    // Groups are only completed here, not written. A group dictionary written before this loop
    // would lack its /Kids.
    for (size_t g = 0; g < fields.fieldRoots.size() && g < groupNums_.size(); ++g) {
        if (groupNums_[g] == 0) continue;
        fields.fieldRoots[g].groupDict->Put("Kids", members[g]);
        fields.fieldRoots[g].objNum = static_cast<int32_t>(groupNums_[g]);
    }

    for (int32_t p = 0; p < pageCount_; ++p) {
        for (size_t i = 0; i < fields.createdFields.size(); ++i) {
            AcroField& f = fields.createdFields[i];
            const FieldNums& n = fieldNums_[i];
            // Also keeps null dictionaries out, since a field without one never got a number.
            if (f.pageIndex != p || n.field == 0) continue;
            IPdfDict& d = *f.fieldDict;
            const FieldRoot* group = GroupOf(fields, f);
            if (f.hasWidget) {
                d.Put("P", PdfRef(pageNums_[static_cast<size_t>(p)], 0));
                const uint32_t drawn =
                    PdfGetName(d.Get("FT")) == "Sig" ? SigAPTmplObjNum(f.fieldDict.get()) : 0;
                // The template the signature drew wins over a generated frame.
                if (drawn != 0) {
                    IPtr<IPdfDict> ap = PdfDict();
                    ap->Put("N", PdfRef(drawn, 0));
                    d.Put("AP", ap);
                } else if (n.ap != 0) {
                    IPtr<IPdfDict> ap = PdfDict();
                    ap->Put("N", PdfRef(n.ap, 0));
                    d.Put("AP", ap);
                } else if (n.off != 0) {
                    // /N holds one stream per state here. The key of the on state must equal the
                    // name /AS uses below, so both fall back to Yes when no name is set.
                    IPtr<IPdfDict> states = PdfDict();
                    states->Put("Off", PdfRef(n.off, 0));
                    states->Put(f.onStateName.empty() ? "Yes" : f.onStateName, PdfRef(n.on, 0));
                    IPtr<IPdfDict> ap = PdfDict();
                    ap->Put("N", states);
                    d.Put("AP", ap);
                }
            }
            // Comes after the link loop, so for a group's member the group replaces a /Parent that
            // a link may have put there.
            if (group && static_cast<size_t>(f.groupIndex) < groupNums_.size())
                d.Put("Parent", PdfRef(groupNums_[static_cast<size_t>(f.groupIndex)], 0));
            if (f.hasOnState && group && PdfGetName(group->groupDict->Get("FT")) == "Btn") {
                const std::string on = f.onStateName.empty() ? "Yes" : f.onStateName;
                // The group's /V picks the widget that shows as on: with /V B, the widget whose on
                // state is B gets /AS B, and one named A gets Off.
                d.Put("AS", PdfNameObj(PdfGetName(group->groupDict->Get("V")) == on ? on : "Off"));
            }
            if (const auto found = kids.find(f.handle); found != kids.end() && f.ownGroupIndex < 0)
                d.Put("Kids", found->second);
            const std::string ft = FieldType(fields, f);
            // Defaults go to widgets of a known type only, and each is added just where the host
            // set nothing. Signature fields are left as they are.
            if (f.hasWidget && !ft.empty() && ft != "Sig") {
                const int64_t ff = FieldFlags(fields, f);
                // Anything but a direct dictionary gives null, and a new /MK takes its place.
                IPtr<IPdfDict> mk = PlainDict(d.Get("MK"));
                if (!mk) {
                    mk = PdfDict();
                    d.Put("MK", mk);
                }
                if (!mk->HasKey("BC")) mk->Put("BC", Numbers({0, 0, 0}, false));
                // The default face of a push button is a light grey, 192 / 255 = 0.75294 in each
                // component.
                if ((ff & kFfPushButton) && !mk->HasKey("BG"))
                    mk->Put("BG", Numbers({0.75294, 0.75294, 0.75294}, true));
                if (!d.HasKey("Border")) d.Put("Border", Numbers({0, 0, 1}, false));
                // Size 0 lets the reader fit the mark to the field. Left out in a conformance
                // save, which does not use the font.
                if (n.on != 0 && !d.HasKey("DA") && !conformance) d.Put("DA", PdfLitStr("/ZaDb 0 Tf 0 g"));
                if (!d.HasKey("H")) d.Put("H", PdfNameObj("P"));
            }
            // The index is compared as a signed number, so a negative sigValueField_ matches no
            // field.
            if (static_cast<int64_t>(i) == sigValueField_ && sigValueNum_ != 0)
                WriteObj(n.field, WithSignatureValue(d));
            else
                WriteObj(n.field, f.fieldDict);

            // NumberFields gave no stream numbers to a field without a widget, so there is nothing
            // more to write.
            if (!f.hasWidget) continue;
            double w = 1;
            double h = 1;
            WidgetSize(d, w, h);
            // Writes one form stream the size of the widget, its content uncompressed. A null font
            // or a font number of 0 leaves /Resources empty but present.
            const auto form = [&](uint32_t num, const std::string& content, const char* font, uint32_t fontNum) {
                IPtr<IPdfStreamObj> s = PdfStreamObj();
                s->Put("Type", PdfNameObj("XObject"));
                s->Put("Subtype", PdfNameObj("Form"));
                IPtr<IPdfArray> box = PdfArray();
                box->Add(PdfInt(0));
                box->Add(PdfInt(0));
                box->Add(PdfReal(w));
                box->Add(PdfReal(h));
                s->Put("BBox", box);
                IPtr<IPdfDict> resources = PdfDict();
                if (font && fontNum != 0) {
                    IPtr<IPdfDict> fonts = PdfDict();
                    fonts->Put(font, PdfRef(fontNum, 0));
                    resources->Put("Font", fonts);
                }
                s->Put("Resources", resources);
                s->SetData(content.data(), content.size());
                WriteObj(num, s);
            };
            if (n.ap != 0) {
                const int64_t ff = FieldFlags(fields, f);
                const bool push = FieldType(fields, f) == "Btn" && (ff & kFfPushButton);
                const bool sig = PdfGetName(d.Get("FT")) == "Sig";
                // For a group's member the shared entries are in the group's dictionary, so the
                // text is drawn from there, while the widget's own dictionary is passed beside it.
                const IPdfDict& source = group ? *group->groupDict : d;
                form(n.ap,
                     sig    ? SignatureAppearance(w, h)
                     : push ? PushButtonAppearance(d, w, h)
                            : TextFieldAppearance(d, source, w, h),
                     "Helv", helvNum_);
            } else if (n.off != 0) {
                // The flag may come from the group, so all its widgets are drawn in the same
                // shape.
                const bool radio = (FieldFlags(fields, f) & kFfRadio) != 0;
                const std::string mark = f.checkChar.empty() ? "4" : f.checkChar;
                form(n.off, CheckOffAppearance(radio, w, h, conformance), nullptr, 0);
                form(n.on, CheckOnAppearance(radio, mark, w, h, conformance), conformance ? nullptr : "ZaDb",
                     zadbNum_);
            }
        }
    }
}

}  // namespace zorva
