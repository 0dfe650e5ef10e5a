#include "foundation/zorva_memory.h"

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace zorva {

namespace {

HandleTable* g_table = new HandleTable();

// True when [offset, offset + length) lies inside size bytes, without
// letting offset + length wrap around.
bool RangeFits(uint64_t offset, uint64_t length, uint64_t size) {
    return offset <= size && length <= size - offset;
}

class Blob final : public IBlob {
public:
    explicit Blob(uint64_t size) : size_(size) {
        if (size_ > 0) bytes_.reset(new uint8_t[size_]);
    }
    const uint8_t* Data() const override { return bytes_.get(); }
    uint64_t Size() const override { return size_; }
    IPtr<IBlob> Slice(uint64_t offset, uint64_t length) const override;

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint64_t size_;
};

// A window into a Blob; it keeps the root alive and owns no bytes.
class BlobSlice final : public IBlob {
public:
    BlobSlice(IPtr<const IBlob> root, const uint8_t* data, uint64_t size)
        : root_(std::move(root)), data_(data), size_(size) {}
    const uint8_t* Data() const override { return data_; }
    uint64_t Size() const override { return size_; }
    IPtr<IBlob> Slice(uint64_t offset, uint64_t length) const override {
        if (!RangeFits(offset, length, size_))
            throw std::out_of_range("TBlobSlice.Slice: range exceeds slice size");
        // Slices of slices refer to the root directly, never to each other.
        return IPtr<IBlob>(new BlobSlice(root_, data_ ? data_ + offset : nullptr, length));
    }

private:
    IPtr<const IBlob> root_;
    const uint8_t* data_;
    uint64_t size_;
};

IPtr<IBlob> Blob::Slice(uint64_t offset, uint64_t length) const {
    if (!RangeFits(offset, length, size_)) throw std::out_of_range("TBlob.Slice: range exceeds blob size");
    const uint8_t* base = bytes_.get();
    return IPtr<IBlob>(new BlobSlice(IPtr<const IBlob>(this), base ? base + offset : nullptr, length));
}

}  // namespace

ZObject::~ZObject() {
    if (handle_ && g_table) g_table->Unregister(handle_);
}

namespace {

std::atomic<uint64_t> g_tableSerial{0};

}  // namespace

HandleTable::HandleTable() : serial_(++g_tableSerial) { map_.max_load_factor(1.0f); }

ZObject* HandleTable::Resolve(const void* handle) {
    if (!handle) return nullptr;
    // A host calls on one document many times in a row: each thread
    // remembers its last lookup and skips the lock while it holds. Tokens
    // are never reused, so only a retirement can make the memory wrong; the
    // count is read before the lookup, so one racing it is seen next time.
    struct LastLookup {
        uint64_t table = 0;
        const void* handle = nullptr;
        ZObject* object = nullptr;
        uint64_t retired = 0;
    };
    thread_local LastLookup last;
    const uint64_t retired = retired_.load(std::memory_order_acquire);
    if (last.table == serial_ && last.handle == handle && last.retired == retired) return last.object;
    ZObject* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(reinterpret_cast<uintptr_t>(handle));
        if (it != map_.end()) object = it->second;
    }
    if (object) last = {serial_, handle, object, retired};
    return object;
}

const void* HandleTable::Register(ZObject* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (object->handle_) return object->handle_;
    // Where a pointer is narrower than the counter, running out is a
    // failure: wrapping would hand an old token out again.
    if constexpr (sizeof(uintptr_t) < sizeof(uint64_t))
        if (next_ > std::numeric_limits<uintptr_t>::max())
            throw std::length_error("HandleTable: tokens exhausted");
    const auto token = static_cast<uintptr_t>(next_++);
    map_.emplace(token, object);
    object->handle_ = reinterpret_cast<const void*>(token);
    return object->handle_;
}

void HandleTable::Unregister(const void* handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == map_.end()) return;
    it->second->handle_ = nullptr;
    map_.erase(it);
    retired_.fetch_add(1, std::memory_order_acq_rel);
}

HandleTable* GHandleTable() { return g_table; }
HandleTable* GHandleTablePtr() { return g_table; }

void GHandleTableShutdown() {
    delete g_table;
    g_table = nullptr;
}

IPtr<IBlob> NewBlob(uint64_t size) { return IPtr<IBlob>(new Blob(size)); }

IPtr<IBlob> NewBlobFrom(const void* source, uint64_t size) {
    IPtr<IBlob> blob = NewBlob(size);
    if (source && size > 0) std::memcpy(const_cast<uint8_t*>(blob->Data()), source, size);
    return blob;
}

}  // namespace zorva
