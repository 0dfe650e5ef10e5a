#include "document/doc_component.h"

#include <stdexcept>

namespace zorva {

int ComponentSlots::NewSlot() {
    static std::atomic<int> next{0};
    const int slot = next.fetch_add(1);
    // A fixed table keeps lookups lock-free; running out is a build mistake.
    if (slot >= kCapacity) throw std::logic_error("too many document component kinds");
    return slot;
}

DocComponent* ComponentSlots::Create(int slot, const std::function<std::unique_ptr<DocComponent>()>& make) {
    // Queries may run on reader threads; only one of them makes the component.
    // A component may use another in its constructor: the lock lets that one
    // be made first (and so destroyed after it).
    std::lock_guard<std::recursive_mutex> lock(createMutex_);
    if (DocComponent* part = slots_[slot].load(std::memory_order_acquire)) return part;
    std::unique_ptr<DocComponent> made = make();
    made_.push_back(slot);
    slots_[slot].store(made.get(), std::memory_order_release);
    return made.release();
}

void ComponentSlots::ResetAll() {
    std::vector<int> made;
    {
        std::lock_guard<std::recursive_mutex> lock(createMutex_);
        made = made_;
    }
    for (int slot : made) slots_[slot].load(std::memory_order_acquire)->OnReset();
}

void ComponentSlots::FollowPagesAll(const std::vector<int32_t>& newIndex) {
    std::vector<int> made;
    {
        std::lock_guard<std::recursive_mutex> lock(createMutex_);
        made = made_;
    }
    for (int slot : made) slots_[slot].load(std::memory_order_acquire)->FollowPages(newIndex);
}

ComponentSlots::~ComponentSlots() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) delete slots_[*it].exchange(nullptr);
}

}  // namespace zorva
