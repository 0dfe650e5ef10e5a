#pragma once

// The document's objects as seen by number: PDF texts the host stores for
// object numbers, which take precedence over any object of that number, and
// how many numbered objects the document itself holds.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

class ObjectTexts final : public DocComponent {
public:
    explicit ObjectTexts(TRuzuvAduDoc&) {}
    // Object numbers belong to one document, so its texts go with it.
    void OnReset() override { texts_.clear(); }

    // Stores text under the number, replacing an earlier text.
    void Set(int32_t objNum, std::string text);
    // The text stored under the number; null when there is none.
    const std::string* Find(int32_t objNum) const;

private:
    std::unordered_map<int32_t, std::string> texts_;
};

// Numbered objects the document holds itself, not counting an import file's.
int32_t DocumentObjectCount(const TRuzuvAduDoc& doc);

}  // namespace zorva
