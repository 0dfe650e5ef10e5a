#pragma once

// Image work of a save (decoding, shrinking and coding a placed JPEG again)
// on a few worker threads. Each job is a pure function of the bytes it was
// given, so its result does not depend on which thread ran it or how many
// there are; the writer takes the results in the order it queued them.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorva {

class ImageJobPool {
public:
    // threads counts the caller's thread, which runs jobs in RunOne; with
    // fewer than 2 no worker starts and every job waits for RunOne.
    explicit ImageJobPool(unsigned threads);
    ~ImageJobPool();
    ImageJobPool(const ImageJobPool&) = delete;
    ImageJobPool& operator=(const ImageJobPool&) = delete;

    // Queues job; its result (or what it threw) comes through the future.
    std::future<std::string> Run(std::function<std::string()> job);
    // Runs the oldest job no worker has taken yet on the calling thread;
    // false when there is none.
    bool RunOne();

private:
    void Work();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<std::string()>> jobs_;
    bool stop_ = false;
    unsigned idle_ = 0;        // workers waiting for a job
    unsigned maxWorkers_ = 0;  // started as jobs arrive, up to this many
    std::vector<std::thread> workers_;
};

}  // namespace zorva
