#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace zorva {

// Recursive lock that knows its owner, so that an unlock from a thread that
// does not hold it is refused instead of corrupting the mutex.
class DocumentLock {
public:
    void Lock() {
        mutex_.lock();
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        ++depth_;
    }
    bool Unlock() {
        if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id() || depth_ == 0) return false;
        if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
        return true;
    }
    // Whether no thread holds the lock, this one included. Runs fn while
    // holding it when so, so that no other thread can take it meanwhile.
    template <class Fn>
    bool IfFree(Fn&& fn) {
        if (owner_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return false;
        if (!mutex_.try_lock()) return false;
        fn();
        mutex_.unlock();
        return true;
    }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // only touched by the owner
};

}  // namespace zorva
