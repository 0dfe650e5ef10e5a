#pragma once

// The resource list of the document being built, as the host asks for it.

#include <string>

namespace zorva {

class TRuzuvAduDoc;

// "Font <name>\n" per font of the table, then "Image <n>\n" per image (1-based position).
std::string GetResourceListStr(const TRuzuvAduDoc& doc);
// The list in the document's 8-bit / UTF-16 result buffer.
const char* GetDocumentResourceListA(TRuzuvAduDoc& doc);
const char16_t* GetDocumentResourceListW(TRuzuvAduDoc& doc);

}  // namespace zorva
