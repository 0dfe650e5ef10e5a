/*
 * Binds the navigation tables to their document; a reset empties them.
 */
#include "document/navigation.h"

namespace zorva {

Navigation::Navigation(TRuzuvAduDoc& doc) : doc_(doc) {}

void Navigation::OnReset() { tables = NavigationTables{}; }

}  // namespace zorva
