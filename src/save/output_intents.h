#pragma once

// The document's output intents: ICC output profiles with their condition,
// written by the serializer with the catalog's /OutputIntents.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// The new index or the number left, -1 on failure.
int32_t AddOutputIntentH(TRuzuvAduDoc& doc, const uint8_t* profile, int32_t length, int32_t components,
                         const std::string& identifier);
int32_t DeleteOutputIntentH(TRuzuvAduDoc& doc, int32_t index);

// What the settings queries tell of one output intent.
struct OutputIntentInfo {
    uint32_t profileLength = 0;
    int32_t components = 0;               // 1 gray, 3 RGB, 4 CMYK
    const char* identifier = nullptr;     // the condition; valid until the list changes
};

int32_t OutputIntentCountH(const TRuzuvAduDoc& doc);
// False for an index outside the list (info is left as it was).
bool GetOutputIntentH(const TRuzuvAduDoc& doc, int32_t index, OutputIntentInfo& info);

}  // namespace zorva
