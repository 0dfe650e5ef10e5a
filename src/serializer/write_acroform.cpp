// The interactive form: the default form font /Helv and the /AcroForm
// dictionary listing the fields that came with imported pages and
// templates, their calculation order and the fonts their appearances name.

#include <unordered_map>

#include "annotations/actions.h"
#include "document/doc.h"
#include "forms/form_fields.h"
#include "serializer/doc_serializer.h"
#include "text/text_output.h"

namespace zorva {

void DocSerializer::NumberAcroForm() {
    const FormFields& fields = doc_.Part<FormFields>();
    if (fields.createdFields.empty() && fields.importedFieldList.empty()) return;
    helvNum_ = xref_.AllocObj();
    acroFormNum_ = xref_.AllocObj();
}

void DocSerializer::WriteAcroForm() {
    if (acroFormNum_ == 0) return;
    const FormFields& fields = doc_.Part<FormFields>();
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

    IPtr<IPdfDict> form = PdfDict();
    // Imported roots: a pooled field dictionary, or the annotation record
    // that is field and widget at once. What resolves to nothing is left out.
    IPtr<IPdfArray> list = PdfArray();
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

    if (helvNum_ != 0) {
        IPtr<IPdfDict> fonts = PdfDict();
        fonts->Put("Helv", PdfRef(helvNum_, 0));
        // A font an imported appearance names under a name already present
        // takes that name's place.
        for (size_t i = 0; i < fields.formFontNames.size() && i < fields.formFontObjs.size(); ++i)
            fonts->Put(fields.formFontNames[i], RemapImportedRefs(fields.formFontObjs[i], importedNums_));
        IPtr<IPdfDict> resources = PdfDict();
        resources->Put("Font", fonts);
        form->Put("DR", resources);
        form->Put("DA", PdfLitStr("/Helv 0 Tf 0 g"));
    }
    WriteObj(acroFormNum_, form);
}

}  // namespace zorva
