#pragma once

// What the document's open import file says of itself.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// Import facts report this value when no import file is open.
inline constexpr int32_t kNoImportFile = static_cast<int32_t>(0xBFFFFF45u);

// Header version of the import file (20 for PDF 2.0), or kNoImportFile.
int32_t InPDFVersion(const TRuzuvAduDoc& doc);
// Version index 0..8 of the import file, or -1.
int32_t ImportPDFVersionOrd(const TRuzuvAduDoc& doc);
// Decrypts the open import file into a new file; pages written, or 0.
int32_t ImportDecryptToFile(TRuzuvAduDoc& doc, const std::string& outPath, const std::string& password);

}  // namespace zorva
