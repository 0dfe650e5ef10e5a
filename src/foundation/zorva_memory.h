#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "foundation/ref_counted.h"

namespace zorva {

// Polymorphic base of every object handed to the host as a handle.
class ZObject {
public:
    ZObject() = default;
    ZObject(const ZObject&) = delete;
    ZObject& operator=(const ZObject&) = delete;
    // Leaves the table if the derived class did not already: a token must
    // never outlive its object.
    virtual ~ZObject();
    // The token the host knows this object by; null until registered.
    const void* Handle() const { return handle_; }
    void* Handle() { return const_cast<void*>(handle_); }

private:
    friend class HandleTable;
    const void* handle_ = nullptr;
};

// Process-wide registry of host handles. A handle is an opaque token drawn
// from a counter that never goes back, so a token of a deleted object can
// never name a later one; the table does not own the objects it lists.
class HandleTable {
public:
    HandleTable();
    // The object a token names; null for null, unknown and retired tokens.
    ZObject* Resolve(const void* handle);
    // Gives the object a fresh token (or keeps the one it has) and returns it.
    const void* Register(ZObject* object);
    // Retires a token; unknown tokens are ignored.
    void Unregister(const void* handle);
    // What a lookup remembered by a thread must match to still hold: the
    // table it came from and the number of tokens retired so far.
    uint64_t Serial() const { return serial_; }
    uint64_t RetiredCount() const { return retired_.load(std::memory_order_acquire); }

private:
    std::mutex mutex_;
    uint64_t next_ = 1;
    std::unordered_map<uintptr_t, ZObject*> map_;
    // Counts retired tokens: a thread's remembered last lookup holds only
    // while no token has been retired since it was made.
    std::atomic<uint64_t> retired_{0};
    const uint64_t serial_;  // tells tables apart for those memories
};

HandleTable* GHandleTable();
HandleTable* GHandleTablePtr();
// Releases the table; nothing in the engine calls it.
void GHandleTableShutdown();

// Looks a handle up and tests its class in one step; null for an
// unregistered handle or one of another class. Each thread remembers its
// last answer per class, so a host calling on one document many times in a
// row pays for neither the lookup nor the class test: a token names one
// object for life, so the answer holds until a token is retired. The count
// is read before the lookup, as in HandleTable::Resolve.
template <class T>
T* ResolveHandleAs(const void* handle) {
    HandleTable* table = GHandleTable();
    if (!table || !handle) return nullptr;
    struct LastCast {
        uint64_t table = 0;
        const void* handle = nullptr;
        uint64_t retired = 0;
        T* object = nullptr;
    };
    thread_local LastCast last;
    const uint64_t retired = table->RetiredCount();
    const uint64_t serial = table->Serial();
    if (last.handle == handle && last.table == serial && last.retired == retired) return last.object;
    T* object = dynamic_cast<T*>(table->Resolve(handle));
    if (object) last = {serial, handle, retired, object};
    return object;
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
