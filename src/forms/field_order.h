#pragma once

// The document's calculation order (written as the form's /CO) and the
// order of the created fields of the current page, which is the order the
// writer lists their widgets in.

#include <cstdint>

namespace zorva {

class TRuzuvAduDoc;

// Copies the calculation order into the document's buffer and points out at
// its first entry (null when empty); the number of entries.
int32_t GetFieldCalcOrderH(TRuzuvAduDoc& doc, const uint32_t*& out);
// Moves the entry at pos to newPos (read as signed, clamped to the list);
// the entries between move by one place. An empty order succeeds without
// change; pos outside the list fails.
bool SetFieldCalcOrderH(TRuzuvAduDoc& doc, int32_t pos, uint32_t newPos);
// Reorders the created fields of the current page by their own /TI, or by
// their own /T compared byte-wise, ascending and stable; the records of
// other pages keep their places. False without a current page.
bool SortFieldsByIndex(TRuzuvAduDoc& doc);
bool SortFieldsByName(TRuzuvAduDoc& doc);

}  // namespace zorva
