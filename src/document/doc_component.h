#pragma once

// A subsystem's share of a document. The document holds one component of
// each kind that has been used, made on first use: a subsystem built on top
// of the document keeps its state and operations in its own folder, and the
// document never needs to know it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

class DocComponent {
public:
    virtual ~DocComponent() = default;
    // The document was emptied for the next one: drop what belonged to the
    // old document and keep the settings that outlive a reset.
    virtual void OnReset() {}
    // The page list changed: newIndex[old 0-based index] is the page's new
    // index, -1 for a deleted page. Records tied to pages follow it.
    virtual void FollowPages(const std::vector<int32_t>& /*newIndex*/) {}
};

class ComponentSlots {
public:
    ComponentSlots() = default;
    ~ComponentSlots();
    ComponentSlots(const ComponentSlots&) = delete;
    ComponentSlots& operator=(const ComponentSlots&) = delete;

    // The component of kind C, made as C(doc) on first use.
    template <class C>
    C& Get(TRuzuvAduDoc& doc) {
        static const int slot = NewSlot();
        DocComponent* part = slots_[slot].load(std::memory_order_acquire);
        if (!part) part = Create(slot, [&doc] { return std::unique_ptr<DocComponent>(new C(doc)); });
        return static_cast<C&>(*part);
    }
    // OnReset on every component made so far, in the order they were made.
    void ResetAll();
    // FollowPages on every component made so far.
    void FollowPagesAll(const std::vector<int32_t>& newIndex);

private:
    static constexpr int kCapacity = 64;
    static int NewSlot();
    DocComponent* Create(int slot, const std::function<std::unique_ptr<DocComponent>()>& make);

    std::array<std::atomic<DocComponent*>, kCapacity> slots_{};
    std::vector<int> made_;  // slots in order of creation; destroyed in reverse
    std::recursive_mutex createMutex_;
};

}  // namespace zorva
