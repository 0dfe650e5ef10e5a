/*
 * Ties an image object's handle-table entry to its lifetime.
 */
#include "images/image_object.h"

namespace zorva {

ZorvaImageObj::ZorvaImageObj() { GHandleTable()->Register(this); }

ZorvaImageObj::~ZorvaImageObj() { GHandleTable()->Unregister(Handle()); }

}  // namespace zorva
