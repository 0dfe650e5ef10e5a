#include "document/object_texts.h"

#include <utility>

namespace zorva {

void ObjectTexts::Set(int32_t objNum, std::string text) { texts_[objNum] = std::move(text); }

const std::string* ObjectTexts::Find(int32_t objNum) const {
    const auto it = texts_.find(objNum);
    return it == texts_.end() ? nullptr : &it->second;
}

// The serializer numbers pages, fonts and every other object the document
// builds only while it writes them, so before that the document holds no
// numbered object. Objects copied from import files will be kept numbered
// from 1 in the document; their count belongs here once pages can be imported.
int32_t DocumentObjectCount(const TRuzuvAduDoc&) { return 0; }

}  // namespace zorva
