#include "document/object_texts.h"

#include <utility>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "foundation/checked_int.h"

namespace zorva {

void ObjectTexts::Set(int32_t objNum, std::string text) { texts_[objNum] = std::move(text); }

const std::string* ObjectTexts::Find(int32_t objNum) const {
    const auto it = texts_.find(objNum);
    return it == texts_.end() ? nullptr : &it->second;
}

// The serializer numbers pages, fonts and every other object the document
// builds only while it writes them, so before that the only numbered objects
// the document holds are those copied from import files, numbered from 1.
int32_t DocumentObjectCount(const TRuzuvAduDoc& doc) {
    return CheckedCast<int32_t>(doc.Part<ImportedObjects>().PoolSize());
}

}  // namespace zorva
