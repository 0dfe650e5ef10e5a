#include "document/page.h"

#include <algorithm>

#include "document/imported_objects.h"
#include "foundation/content_writer.h"

namespace zorva {

TRuzuvAduPage::TRuzuvAduPage(double w, double h) : width(w), height(h) { GHandleTable()->Register(this); }

TRuzuvAduPage::~TRuzuvAduPage() { GHandleTable()->Unregister(Handle()); }

RuzuvAduContent* TRuzuvAduPage::EnsureContent() {
    // A lazily imported page takes over its source content first, so what
    // is appended here follows it.
    MaterializeImportedPage(ownerDoc, this);
    if (!content_) content_ = std::make_unique<RuzuvAduContent>();
    NoteChange();
    return content_.get();
}

void TRuzuvAduPage::DropContent() {
    content_.reset();
    NoteChange();
}

RuzuvAduContent* TRuzuvAduPage::EnsureOwnContent() {
    if (!content_) content_ = std::make_unique<RuzuvAduContent>();
    NoteChange();
    return content_.get();
}

uint32_t TRuzuvAduPage::ImportedResLocal() {
    // A lazily imported page gets its resources on first need; its content
    // stays as stored.
    MaterializeImportedPageStored(ownerDoc, this);
    return importedResObj;
}

void TRuzuvAduPage::AddOnce(CompactVector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) != list.end()) return;
    list.push_back(name);
    NoteChange();
}

void TRuzuvAduPage::AddOnceList(std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) != list.end()) return;
    list.push_back(name);
    NoteChange();
}

}  // namespace zorva
