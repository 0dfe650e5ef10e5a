#include "drawing/gpc_handle.h"

#include <memory>
#include <mutex>

#include "foundation/zorva_memory.h"

namespace zorva {

namespace {

// The clipper keeps nothing between calls; the object only gives the token
// a class to check.
class GpcHandle : public ZObject {};

// Two threads deleting the same handle at once must not both free it.
std::mutex& DeleteLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void* GpcNewHandle() {
    HandleTable* table = GHandleTable();
    if (!table) return nullptr;
    auto object = std::make_unique<GpcHandle>();
    void* handle = const_cast<void*>(table->Register(object.get()));
    if (!handle) return nullptr;
    object.release();
    return handle;
}

void GpcDeleteHandle(void* handle) {
    std::lock_guard<std::mutex> guard(DeleteLock());
    GpcHandle* object = ResolveHandleAs<GpcHandle>(handle);
    if (!object) return;
    GHandleTable()->Unregister(handle);
    delete object;
}

bool GpcHandleLive(const void* handle) { return ResolveHandleAs<GpcHandle>(handle) != nullptr; }

}  // namespace zorva
