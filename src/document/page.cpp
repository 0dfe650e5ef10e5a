#include "document/page.h"

#include <algorithm>

#include "foundation/content_writer.h"

namespace zorva {

TRuzuvAduPage::TRuzuvAduPage(double w, double h) : width(w), height(h) { GHandleTable()->Register(this); }

TRuzuvAduPage::~TRuzuvAduPage() { GHandleTable()->Unregister(Handle()); }

RuzuvAduContent* TRuzuvAduPage::EnsureContent() {
    // Imported pages take over their source content here once import exists;
    // until then every page is authored and has nothing to materialise.
    if (!content_) content_ = std::make_unique<RuzuvAduContent>();
    return content_.get();
}

uint32_t TRuzuvAduPage::ImportedResLocal() { return importedResObj; }

void TRuzuvAduPage::AddOnce(std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

}  // namespace zorva
