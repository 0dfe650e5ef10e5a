#pragma once

// Flate compression of whole buffers on a few worker threads. Each buffer
// is compressed on its own with FlateCompress, so its bytes do not depend on
// which thread ran it or how many there are.

#include <future>
#include <string>

#include "foundation/work_queue.h"

namespace zorva {

// Threads a save may compress on: the processors this process may run on,
// at most 8, lowered by the environment variable ZORVA_SAVE_THREADS (a
// decimal number from 1; other values are ignored).
unsigned SaveThreadCount();

class FlatePool {
public:
    struct Result {
        std::string packed;  // FlateCompress(input, level)
        std::string input;   // handed back only when packed is empty
    };

    // threads counts the caller's thread, which runs jobs in RunOne; with
    // fewer than 2 every job runs on the caller's thread when it is given.
    explicit FlatePool(unsigned threads) : queue_(threads) {}

    std::future<Result> Compress(std::string input, int level);
    // Runs the oldest job no worker has taken yet on the calling thread;
    // false when there is none.
    bool RunOne() { return queue_.RunOne(); }

private:
    WorkQueue<Result> queue_;
};

}  // namespace zorva
