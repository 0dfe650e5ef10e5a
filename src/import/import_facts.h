#pragma once

// What the document's open import file says of itself, and the two imports
// of its facts into the document (information entries, encryption settings).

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
// Copies the import file's Info entries into the document information;
// with onlyIfEmpty entries already set stay. True when one was stored.
bool ImportDocInfoInternal(TRuzuvAduDoc& doc, bool onlyIfEmpty);
// True when password opens the import file (kind 1: as owner password), or
// the file is not encrypted; false without an import file.
bool TestPasswordH(TRuzuvAduDoc& doc, uint32_t kind, const std::string& password);

}  // namespace zorva
