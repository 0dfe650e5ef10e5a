#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "foundation/ref_counted.h"

namespace zorva {

// Polymorphic base of every object handed to the host as a handle.
class ZObject {
public:
    virtual ~ZObject() = default;
};

// Process-wide registry of host handles. A handle is the object's address;
// the table does not own the objects it lists.
class HandleTable {
public:
    HandleTable();
    ZObject* Resolve(const void* handle);
    void Register(ZObject* object);
    void Unregister(const void* handle);

private:
    std::mutex mutex_;
    std::unordered_map<const void*, ZObject*> map_;
};

HandleTable* GHandleTable();
HandleTable* GHandleTablePtr();
// Releases the table; nothing in the engine calls it.
void GHandleTableShutdown();

// Looks a handle up and tests its class in one step; null for an
// unregistered handle or one of another class.
template <class T>
T* ResolveHandleAs(const void* handle) {
    HandleTable* table = GHandleTable();
    return table ? dynamic_cast<T*>(table->Resolve(handle)) : nullptr;
}

// Immutable, shared view of bytes.
class IBlob : public RefCounted {
public:
    virtual const uint8_t* Data() const = 0;
    virtual uint64_t Size() const = 0;
    virtual IPtr<IBlob> Slice(uint64_t offset, uint64_t length) const = 0;
};

IPtr<IBlob> NewBlob(uint64_t size);
IPtr<IBlob> NewBlobFrom(const void* source, uint64_t size);

}  // namespace zorva
