#include "foundation/flate_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "foundation/flate.h"

namespace zorva {

namespace {

constexpr unsigned kMaxThreads = 8;

FlatePool::Result CompressJob(std::string& input, int level) {
    FlatePool::Result r;
    r.packed = FlateCompress(input, level);
    if (r.packed.empty()) r.input = std::move(input);
    return r;
}

}  // namespace

unsigned SaveThreadCount() {
    unsigned count = std::thread::hardware_concurrency();
    // A process pinned to fewer processors than the machine has gets no more
    // threads than it may run at once.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0 && (count == 0 || static_cast<unsigned>(allowed) < count))
            count = static_cast<unsigned>(allowed);
    }
    count = std::clamp(count, 1u, kMaxThreads);
    if (const char* text = std::getenv("ZORVA_SAVE_THREADS")) {
        char* end = nullptr;
        const unsigned long wanted = std::strtoul(text, &end, 10);
        if (end != text && *end == '\0' && text[0] >= '0' && text[0] <= '9' && wanted >= 1 && wanted < count)
            count = static_cast<unsigned>(wanted);
    }
    return count;
}

FlatePool::FlatePool(unsigned threads) {
    // A small document never waits for threads it has no work for.
    if (threads >= 2) maxWorkers_ = threads - 1;
    workers_.reserve(maxWorkers_);
}

FlatePool::~FlatePool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        // Jobs nobody waits for any more are dropped.
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

std::future<FlatePool::Result> FlatePool::Compress(std::string input, int level) {
    std::packaged_task<Result()> job(
        [input = std::move(input), level]() mutable { return CompressJob(input, level); });
    std::future<Result> result = job.get_future();
    if (maxWorkers_ == 0) {
        job();
        return result;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back(std::move(job));
        if (idle_ == 0 && workers_.size() < maxWorkers_) {
            try {
                workers_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // No more threads to be had: the saving thread runs the jobs.
                maxWorkers_ = static_cast<unsigned>(workers_.size());
            }
        }
    }
    wake_.notify_one();
    return result;
}

bool FlatePool::RunOne() {
    std::packaged_task<Result()> job;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (jobs_.empty()) return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    job();
    return true;
}

void FlatePool::Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        ++idle_;
        wake_.wait(hold, [this] { return stop_ || !jobs_.empty(); });
        --idle_;
        if (stop_) return;
        std::packaged_task<Result()> job = std::move(jobs_.front());
        jobs_.pop_front();
        hold.unlock();
        job();
        hold.lock();
    }
}

}  // namespace zorva
