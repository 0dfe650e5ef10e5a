#pragma once

// Handle objects that name a sub-object of a document by (kind, index): a
// form field, the file of a launch action, an embedded file, the related
// files of one, or an annotation. The host receives them from queries and
// passes them back to the exports that read what they name.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "document/doc_component.h"
#include "foundation/zorva_memory.h"

namespace zorva {

class TRuzuvAduDoc;

// What a descriptor names; the index is the handle within that kind.
enum TDescriptorKind : int32_t {
    kDescFormField = 1,     // index: field handle
    kDescBarcodeField = 2,  // index: field handle
    kDescLaunchFile = 3,    // index: action handle
    // Shares its value with the file of a launch action: the export that
    // accepts a descriptor decides which of the two it means.
    kDescSignedSigField = 3,  // index: field handle
    kDescEmbeddedFile = 6,  // index: embedded-file handle
    kDescRelatedFiles = 7,  // index: embedded-file handle
    kDescAnnotation = 9,    // index: annotation handle (ink lists)
};

class FieldDescriptor : public ZObject {
public:
    FieldDescriptor(const void* docHandle, int32_t kind, uint32_t index);
    ~FieldDescriptor() override;

    // The owning document is named by its handle and resolved at each use.
    const void* const docHandle;
    const int32_t kind;
    const uint32_t index;
};

// The descriptors handed out for one document; they live as long as its
// content and go when it is emptied or deleted.
class FieldDescriptors final : public DocComponent {
public:
    explicit FieldDescriptors(TRuzuvAduDoc& doc);
    void OnReset() override;

    // The descriptor of (kind, index), made and registered on the first
    // request and handed out again afterwards.
    FieldDescriptor* MintFieldDescriptor(int32_t kind, uint32_t index);

private:
    TRuzuvAduDoc& doc_;
    std::mutex mutex_;
    std::map<std::pair<int32_t, uint32_t>, std::unique_ptr<FieldDescriptor>> descriptors_;
};

// Shorthand for doc.Part<FieldDescriptors>().MintFieldDescriptor(kind, index).
FieldDescriptor* MintFieldDescriptor(TRuzuvAduDoc& doc, int32_t kind, uint32_t index);

// Fills doc, kind and index and answers true when handle names a live
// descriptor of a live document; otherwise null, 0 and 0, and false.
bool ResolveFieldDescriptorH(const void* handle, TRuzuvAduDoc*& doc, int32_t& kind, uint32_t& index);

}  // namespace zorva
