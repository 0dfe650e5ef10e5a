/*
 * Replaces the program's global new and delete with versions on top of malloc and free that can be
 * made to fail once. FailAfter starts a countdown, the new operators here all go through Allocate,
 * and the one that finds it at zero throws and sets the flag Fired returns. Both variables are per
 * thread, so only the arming thread is affected.
 */
#include "fail_alloc.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long g_countdown = -1;
thread_local bool g_fired = false;

void* Allocate(std::size_t size) {
    // After FailAfter(2) the calls see 2, 1 and 0: two succeed and the third throws. That leaves
    // -1, the disarmed state, so later allocations work again.
    if (g_countdown >= 0 && g_countdown-- == 0) {
        g_fired = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, but operator new must not.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace testalloc {
void FailAfter(long allocations) {
    g_fired = false;
    g_countdown = allocations;
}
void Disarm() { g_countdown = -1; }
bool Fired() { return g_fired; }
}  // namespace testalloc

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too: the standard library frees what they return with
// the plain delete above, so they must come from the same heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
