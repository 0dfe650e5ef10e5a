// The interactive form: the default form fonts /Helv and /ZaDb, the field
// groups and the /AcroForm dictionary listing the created fields and those
// that came with imported pages and templates, their calculation order and
// the fonts their appearances name.

#include <unordered_map>
#include <unordered_set>

#include "annotations/actions.h"
#include "document/doc.h"
#include "forms/form_fields.h"
#include "forms/xfa_packets.h"
#include "serializer/doc_serializer.h"
#include "text/text_output.h"

namespace zorva {

void DocSerializer::NumberAcroForm() {
    const FormFields& fields = doc_.Part<FormFields>();
    // XFA packets travel in the interactive form, which a document whose
    // only form is XFA needs as well; every save numbers them afresh.
    const std::vector<XfaPacket>& packets = doc_.Part<XfaPackets>().List();
    xfaNums_.clear();
    if (fields.createdFields.empty() && fields.importedFieldList.empty()) {
        if (packets.empty()) return;
        acroFormNum_ = xref_.AllocObj();
        for (size_t i = 0; i < packets.size(); ++i) xfaNums_.push_back(xref_.AllocObj());
        return;
    }
    const bool needsZadb = NumberFields();
    helvNum_ = xref_.AllocObj();
    acroFormNum_ = xref_.AllocObj();
    if (needsZadb) zadbNum_ = xref_.AllocObj();
    groupNums_.clear();
    // A dropped group keeps its place with no number: it is written nowhere.
    for (const FieldRoot& root : fields.fieldRoots) groupNums_.push_back(root.dropped ? 0 : xref_.AllocObj());
    for (size_t i = 0; i < packets.size(); ++i) xfaNums_.push_back(xref_.AllocObj());
}

void DocSerializer::WriteXfaPackets(IPdfDict& form) {
    const std::vector<XfaPacket>& packets = doc_.Part<XfaPackets>().List();
    if (packets.empty() || xfaNums_.size() != packets.size()) return;
    // The bytes go out as stored, unfiltered, so readers take them as given.
    IPtr<IPdfArray> xfa = PdfArray();
    for (size_t i = 0; i < packets.size(); ++i) {
        WriteStream(xfaNums_[i], PdfStreamObj(), packets[i].bytes, false);
        xfa->Add(PdfLitStr(packets[i].name));
        xfa->Add(PdfRef(xfaNums_[i], 0));
    }
    form.Put("XFA", xfa);
}

void DocSerializer::WriteAcroForm() {
    if (acroFormNum_ == 0) return;
    const FormFields& fields = doc_.Part<FormFields>();
    if (fields.createdFields.empty() && fields.importedFieldList.empty()) {
        IPtr<IPdfDict> form = PdfDict();
        form->Put("Fields", PdfArray());
        WriteXfaPackets(*form);
        WriteObj(acroFormNum_, form);
        return;
    }
    WriteFields();
    const auto poolNum = [this](uint32_t n) -> uint32_t {
        return n >= 1 && n <= importedNums_.size() ? importedNums_[n - 1] : 0;
    };

    // Under a conformance claim every font is embedded: /Helv becomes a
    // subset of the built-in Helvetica substitute when there is one.
    const bool embedHelv = doc_.content.conformanceTarget >= 0;
    if (helvNum_ != 0 && !(embedHelv && WriteSubstituteProgram(helvNum_, "Helvetica"))) {
        IPtr<IPdfDict> helv = PdfDict();
        helv->Put("Type", PdfNameObj("Font"));
        helv->Put("Subtype", PdfNameObj("Type1"));
        helv->Put("BaseFont", PdfNameObj("Helvetica"));
        helv->Put("Encoding", PdfNameObj("WinAnsiEncoding"));
        WriteObj(helvNum_, helv);
    }
    if (zadbNum_ != 0) {
        IPtr<IPdfDict> zadb = PdfDict();
        zadb->Put("Type", PdfNameObj("Font"));
        zadb->Put("Subtype", PdfNameObj("Type1"));
        zadb->Put("BaseFont", PdfNameObj("ZapfDingbats"));
        WriteObj(zadbNum_, zadb);
    }
    for (size_t g = 0; g < fields.fieldRoots.size() && g < groupNums_.size(); ++g)
        if (groupNums_[g] != 0) WriteObj(groupNums_[g], fields.fieldRoots[g].groupDict);

    IPtr<IPdfDict> form = PdfDict();
    // Imported roots: a pooled field dictionary, or the annotation record
    // that is field and widget at once. What resolves to nothing is left out.
    IPtr<IPdfArray> list = PdfArray();
    // Created fields at the top: in no group and under no group field.
    std::unordered_set<uint32_t> linked;
    for (const FieldParentLink& link : fields.fieldParentLinks) linked.insert(link.child);
    std::unordered_map<uint32_t, uint32_t> createdNum;
    for (size_t i = 0; i < fields.createdFields.size() && i < fieldNums_.size(); ++i) {
        const AcroField& f = fields.createdFields[i];
        const uint32_t num = f.ownGroupIndex >= 0 && static_cast<size_t>(f.ownGroupIndex) < groupNums_.size()
                                 ? groupNums_[static_cast<size_t>(f.ownGroupIndex)]
                                 : fieldNums_[i].field;
        if (num != 0) createdNum.emplace(f.handle, num);
        if (f.groupIndex < 0 && fieldNums_[i].field != 0 && !linked.count(f.handle))
            list->Add(PdfRef(fieldNums_[i].field, 0));
    }
    for (size_t g = 0; g < fields.fieldRoots.size() && g < groupNums_.size(); ++g)
        if (groupNums_[g] != 0 && !linked.count(fields.fieldRoots[g].handle))
            list->Add(PdfRef(groupNums_[g], 0));
    for (const ImportedFieldRef& ref : fields.importedFieldList) {
        const uint32_t num = ref.kind == 1 ? poolNum(ref.value) : AnnotNumOfHandle(ref.value);
        if (num != 0) list->Add(PdfRef(num, 0));
    }
    form->Put("Fields", list);

    // The first imported field with a handle answers for it.
    std::unordered_map<uint32_t, const AcroField*> byHandle;
    const std::vector<uint32_t>& calcOrder = doc_.Part<Actions>().calcOrder;
    if (!calcOrder.empty())
        for (const AcroField& f : fields.importedFields) byHandle.emplace(f.handle, &f);
    IPtr<IPdfArray> order = PdfArray();
    for (uint32_t handle : calcOrder) {
        if (const auto created = createdNum.find(handle); created != createdNum.end()) {
            order->Add(PdfRef(created->second, 0));
            continue;
        }
        const auto found = byHandle.find(handle);
        // A widget kid is no field of its own to calculate.
        if (found == byHandle.end() || found->second->widgetKid) continue;
        const AcroField& f = *found->second;
        uint32_t num = poolNum(f.poolObjNum);
        if (num == 0 && f.widgetAnnotHandle >= 0)
            num = AnnotNumOfHandle(static_cast<uint32_t>(f.widgetAnnotHandle));
        if (num != 0) order->Add(PdfRef(num, 0));
    }
    if (order->Count() > 0) form->Put("CO", order);
    if (doc_.Part<TextOutput>().settings.needAppearances) form->Put("NeedAppearances", PdfBool(true));
    // Readers keep the signatures: the file is signed or to be signed and
    // may only be appended to.
    if (fields.hasSigField) form->Put("SigFlags", PdfInt(3));

    if (helvNum_ != 0) {
        IPtr<IPdfDict> fonts = PdfDict();
        fonts->Put("Helv", PdfRef(helvNum_, 0));
        if (zadbNum_ != 0) fonts->Put("ZaDb", PdfRef(zadbNum_, 0));
        // A font an imported appearance names under a name already present
        // takes that name's place.
        for (size_t i = 0; i < fields.formFontNames.size() && i < fields.formFontObjs.size(); ++i)
            fonts->Put(fields.formFontNames[i], RemapImportedRefs(fields.formFontObjs[i], importedNums_));
        IPtr<IPdfDict> resources = PdfDict();
        resources->Put("Font", fonts);
        form->Put("DR", resources);
        form->Put("DA", PdfLitStr("/Helv 0 Tf 0 g"));
    }
    WriteXfaPackets(*form);
    WriteObj(acroFormNum_, form);
}

}  // namespace zorva
