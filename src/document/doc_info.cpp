#include "document/doc_info.h"

#include <cstddef>
#include <cstdint>

namespace zorva {

namespace {

struct Slot {
    int key = -1;
    uint32_t hash = 0;
};

uint32_t InfoKeyHash(int key) {
    uint32_t h = 0x811C9DC5u;
    const uint32_t k = static_cast<uint32_t>(key);
    for (int i = 0; i < 4; ++i) h = (h ^ ((k >> (8 * i)) & 0xFF)) * 16777619u;
    return (h + 1) & 0x7FFFFFFFu;
}

void Place(std::vector<Slot>& slots, int key, uint32_t hash) {
    const size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    while (slots[i].key != -1) i = (i + 1) & mask;
    slots[i] = {key, hash};
}

}  // namespace

std::vector<int> LegacyInfoKeyOrder(const std::vector<int>& keys) {
    std::vector<Slot> slots;
    size_t threshold = 0;
    size_t inserted = 0;
    for (int key : keys) {
        if (inserted >= threshold) {
            std::vector<Slot> old = std::move(slots);
            slots.assign(old.empty() ? 4 : old.size() * 2, Slot{});
            for (const Slot& s : old)
                if (s.key != -1) Place(slots, s.key, s.hash);
            threshold = slots.size() / 2;
        }
        Place(slots, key, InfoKeyHash(key));
        ++inserted;
    }
    std::vector<int> order;
    for (const Slot& s : slots)
        if (s.key != -1) order.push_back(s.key);
    return order;
}

const char* InfoKeyName(int key) {
    static const char* const kNames[] = {
        "Author",       "Creator", "Keywords",        "Producer", "Subject",
        "Title",        "Company", "GTS_PDFXVersion", nullptr,    "GTS_PDFXConformance",
        "CreationDate", "ModDate"};
    return key >= 0 && key < 12 ? kNames[key] : nullptr;
}

}  // namespace zorva
