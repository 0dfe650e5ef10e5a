#pragma once

// Action dictionaries as a save writes them: one fresh direct dictionary per
// written binding, built from the document's action table at that moment.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

// The dictionary of the action at the 0-based index, or null for an index
// outside the table, a kind without a dictionary, or a GoTo whose page is
// not one of the pageCount pages (a page element must be a page reference).
// pageObjectNumbers[i] is the object number of page i + 1; optional-content
// groups and memberships must have their object numbers already.
IPtr<IPdfDict> BuildActionDict(TRuzuvAduDoc& doc, int32_t index,
                               const std::vector<uint32_t>& pageObjectNumbers, int32_t pageCount);

// The /T of a form field's dictionary; "" when the handle names no field or
// the field has no name.
std::string FieldNameOfHandle(TRuzuvAduDoc& doc, int32_t fieldHandle);

}  // namespace zorva
