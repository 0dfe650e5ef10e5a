/*
 * Keeps the document reference and replaces all tables on a reset.
 */
#include "document/page_extras.h"

namespace zorva {

PageExtras::PageExtras(TRuzuvAduDoc& doc) : doc_(doc) {}

void PageExtras::OnReset() { tables = PageExtraTables{}; }

}  // namespace zorva
