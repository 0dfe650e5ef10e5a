// Stand-in until the field tables land.
#include "forms/form_fields.h"

#include "document/doc.h"

namespace zorva {

FormFields::FormFields(TRuzuvAduDoc& doc) : doc_(doc) {}
void FormFields::OnReset() {}
uint32_t FormFields::AllocImportedFieldHandle(bool) { return 0; }
uint32_t FormFields::RegisterImportedField(const IPtr<IPdfDict>&, int32_t, bool, bool, uint32_t, int32_t) {
    return 0;
}
AcroField* FormFields::FindImportedField(uint32_t) { return nullptr; }
bool FormFields::DeleteImportedFieldH(uint32_t) { return false; }
std::string FormFields::UniqueImportedFieldName(const std::string& name, std::vector<std::string>&) {
    return name;
}
void FormFields::AddImportedFieldRef(int32_t kind, uint32_t value) {
    importedFieldList.push_back({kind, value});
}
void FormFields::AddToCalcOrder(uint32_t) {}
void FormFields::InvalidateNameIndex() {}

}  // namespace zorva
