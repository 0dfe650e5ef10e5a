/*
 * Asks Linux to back large buffers with huge pages, and does nothing elsewhere. Only 2 MiB-aligned
 * blocks wholly inside the buffer are advised.
 */
#include "foundation/large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zorva {

void AdviseLargePages(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    // From 4 MiB up, a whole aligned block fits whatever the start address.
    if (data == nullptr || size < 2 * kHuge) return;
    const auto start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (start + size) & ~(kHuge - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void ReserveLarge(std::string& s, size_t size) {
    s.reserve(size);
    AdviseLargePages(s.data(), size);
}

}  // namespace zorva
