// Stand-in until template annotations and fields land.
#include "import/import_state.h"

namespace zorva {

void ImportState::TemplatePlaced(int32_t, double, double, double, double, TRuzuvAduPage*) {}
void ImportState::ImportTemplateAnnotsInline(int32_t, double, double, double, double, TRuzuvAduPage*) {}
void ImportState::ImportTemplateFieldsInline(int32_t, double, double, double, double, TRuzuvAduPage*) {}
void ImportState::ImportSourceFieldCalcOrder(const std::vector<std::pair<uint32_t, uint32_t>>&) {}

}  // namespace zorva
