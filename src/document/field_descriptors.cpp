/*
 * Hands out one registered object per (kind, index) pair and turns such a handle back into its
 * document, kind and index. Construction registers a descriptor and destruction unregisters it, so
 * the map that owns the descriptors also decides how long their handles resolve.
 */
#include "document/field_descriptors.h"

#include "document/doc.h"

namespace zorva {

FieldDescriptor::FieldDescriptor(const void* doc, int32_t k, uint32_t i) : docHandle(doc), kind(k), index(i) {
    GHandleTable()->Register(this);
}

FieldDescriptor::~FieldDescriptor() { GHandleTable()->Unregister(Handle()); }

FieldDescriptors::FieldDescriptors(TRuzuvAduDoc& doc) : doc_(doc) {}

void FieldDescriptors::OnReset() {
    // Handles of the emptied document are given again to new objects, so
    // a descriptor kept by the host must not name them.
    std::lock_guard<std::mutex> lock(mutex_);
    // Destroying the map's entries runs their destructors, which take the handles out of the
    // global table.
    descriptors_.clear();
}

FieldDescriptor* FieldDescriptors::MintFieldDescriptor(int32_t kind, uint32_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<FieldDescriptor>& slot = descriptors_[{kind, index}];
    if (!slot) slot = std::make_unique<FieldDescriptor>(doc_.Handle(), kind, index);
    return slot.get();
}

FieldDescriptor* MintFieldDescriptor(TRuzuvAduDoc& doc, int32_t kind, uint32_t index) {
    return doc.Part<FieldDescriptors>().MintFieldDescriptor(kind, index);
}

bool ResolveFieldDescriptorH(const void* handle, TRuzuvAduDoc*& doc, int32_t& kind, uint32_t& index) {
    doc = nullptr;
    kind = 0;
    index = 0;
    const FieldDescriptor* d = ResolveHandleAs<FieldDescriptor>(handle);
    if (!d) return false;
    // A descriptor stores only its document's handle, so the owner is looked up again before any
    // output is filled.
    TRuzuvAduDoc* owner = ResolveHandleAs<TRuzuvAduDoc>(d->docHandle);
    if (!owner) return false;
    doc = owner;
    kind = d->kind;
    index = d->index;
    return true;
}

}  // namespace zorva
