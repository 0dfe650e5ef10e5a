// Named and explicit destinations and the links of the import file.

#include "import/import_state.h"

namespace zorva {

IPtr<IPdfObj> ImportState::ResolveSourceNamedDestH(const std::string&) { return {}; }
IPtr<IPdfObj> ImportState::LookupNamedDestH(const IPtr<IPdfDict>&, const std::string&) { return {}; }
int32_t ImportState::ImpResolveDestPage(const IPtr<IPdfObj>&) { return 0; }
int32_t ImportState::ImpDestPageOfFirst(const IPtr<IPdfObj>&) { return 0; }
int32_t ImportState::ResolveBookmarkDestH(int32_t) { return 0; }
void ImportState::ResolveAllBookmarkDests() {}
int32_t ImportState::GetImportPageLinkCount(int32_t) { return 0; }
bool ImportState::GetImportPageLink(int32_t, int32_t, double& x1, double& y1, double& x2, double& y2,
                                    int32_t& destPage) {
    x1 = y1 = x2 = y2 = 0;
    destPage = 0;
    return false;
}

}  // namespace zorva
