#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <utility>

namespace zorva {

// Base of every shared engine object (PDF objects, streams, blobs). The count
// starts at 0; the owning IPtr takes the first reference.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int32_t RefCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> refs_{0};
};

// Intrusive owning pointer over a RefCounted object.
template <class T>
class IPtr {
public:
    IPtr() noexcept = default;
    IPtr(std::nullptr_t) noexcept {}
    explicit IPtr(T* p) noexcept : p_(p) {
        if (p_) p_->AddRef();
    }
    IPtr(const IPtr& o) noexcept : IPtr(o.p_) {}
    IPtr(IPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // Only upcasts convert implicitly (IPtr<IPdfDict> to IPtr<IPdfObj>); the
    // constraint keeps overloads on unrelated pointer types unambiguous.
    template <class U>
    requires std::convertible_to<U*, T*> IPtr(const IPtr<U>& o)
    noexcept : IPtr(o.get()) {}
    template <class U>
    requires std::convertible_to<U*, T*> IPtr(IPtr<U>&& o)
    noexcept : p_(o.detach()) {}
    ~IPtr() {
        if (p_) p_->Release();
    }

    IPtr& operator=(IPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept { IPtr().swap(*this); }
    void swap(IPtr& o) noexcept { std::swap(p_, o.p_); }
    // Gives up the reference without releasing it; the caller takes it over.
    T* detach() noexcept { return std::exchange(p_, nullptr); }

    friend bool operator==(const IPtr& a, const IPtr& b) noexcept { return a.p_ == b.p_; }

private:
    T* p_ = nullptr;
};

// Type test by dynamic cast to another interface of the same object; empty
// when the object does not implement T. The result holds its own reference.
template <class T, class U>
IPtr<T> DynamicIPtrCast(const IPtr<U>& o) noexcept {
    return IPtr<T>(dynamic_cast<T*>(o.get()));
}

}  // namespace zorva
