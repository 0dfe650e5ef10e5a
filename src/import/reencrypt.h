#pragma once

// Writing the open import file anew: decrypted, or encrypted with new settings.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// Decrypts the open import file into a new file; pages written, or 0.
int32_t ImportDecryptToFile(TRuzuvAduDoc& doc, const std::string& outPath, const std::string& password);

}  // namespace zorva
