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

}  // namespace zorva
