#include "document/page.h"

namespace zorva {

TRuzuvAduPage::TRuzuvAduPage() { GHandleTable()->Register(this); }

TRuzuvAduPage::~TRuzuvAduPage() { GHandleTable()->Unregister(static_cast<ZObject*>(this)); }

}  // namespace zorva
