#pragma once

// Flate compression of whole buffers on a few worker threads. Each buffer
// is compressed on its own with FlateCompress, so its bytes do not depend on
// which thread ran it or how many there are.

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    explicit FlatePool(unsigned threads);
    ~FlatePool();
    FlatePool(const FlatePool&) = delete;
    FlatePool& operator=(const FlatePool&) = delete;

    std::future<Result> Compress(std::string input, int level);
    // Runs the oldest job no worker has taken yet on the calling thread;
    // false when there is none.
    bool RunOne();

private:
    void Work();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Result()>> jobs_;
    bool stop_ = false;
    unsigned idle_ = 0;        // workers waiting for a job
    unsigned maxWorkers_ = 0;  // started as jobs arrive, up to this many
    std::vector<std::thread> workers_;
};

}  // namespace zorva
