#pragma once

// Exclusive use of a source document's cache for the calling thread: locks
// only at the outermost call, so nested calls on the same thread never lock
// again.

#include <cstdint>
#include <shared_mutex>

namespace zorva {

class SourceExclusiveScope {
public:
    SourceExclusiveScope(std::shared_mutex& lock, int32_t& depth)
        : lock_(lock), depth_(depth), owns_(depth == 0) {
        if (owns_) lock_.lock();
        ++depth_;
    }
    ~SourceExclusiveScope() {
        --depth_;
        if (owns_) lock_.unlock();
    }
    SourceExclusiveScope(const SourceExclusiveScope&) = delete;
    SourceExclusiveScope& operator=(const SourceExclusiveScope&) = delete;

private:
    std::shared_mutex& lock_;
    int32_t& depth_;
    bool owns_;
};

}  // namespace zorva
