#pragma once

// Buffers a thread keeps between paints: a page of many small paths would
// otherwise allocate (and clear) the same buffers for every one.

#include <memory>

namespace zorva {

// Lends the thread's T, or a fresh one while the thread's is lent (a paint
// inside another). A T with Trim() is trimmed when it comes back, so that
// one huge paint does not leave the thread holding its buffers.
template <class T>
class ScratchLease {
public:
    ScratchLease() {
        Slot& slot = ThreadSlot();
        if (!slot.busy) {
            slot.busy = true;
            held_ = &slot;
            p_ = &slot.value;
        } else {
            own_ = std::make_unique<T>();
            p_ = own_.get();
        }
    }
    ~ScratchLease() {
        if (held_ == nullptr) return;
        if constexpr (requires(T& t) { t.Trim(); }) p_->Trim();
        held_->busy = false;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    T& operator*() const { return *p_; }
    T* operator->() const { return p_; }

private:
    struct Slot {
        T value;
        bool busy = false;
    };
    static Slot& ThreadSlot() {
        thread_local Slot slot;
        return slot;
    }
    Slot* held_ = nullptr;
    T* p_ = nullptr;
    std::unique_ptr<T> own_;
};

}  // namespace zorva
