#pragma once

// Jobs of a save run on a few worker threads, oldest first. Each job is a
// pure function of what it was given, so its result does not depend on
// which thread ran it or how many there are; callers take the results in
// the order they queued the jobs.

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zorva {

template <typename Result>
class WorkQueue {
public:
    // threads counts the caller's thread, which runs jobs in RunOne; with
    // fewer than 2 no worker starts and every job waits for RunOne. A small
    // document never waits for threads it has no work for: workers start
    // as jobs arrive.
    explicit WorkQueue(unsigned threads) {
        if (threads >= 2) maxWorkers_ = threads - 1;
        workers_.reserve(maxWorkers_);
    }
    ~WorkQueue() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
            // Jobs nobody waits for any more are dropped; running ones finish.
            jobs_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // No worker will ever run a job: the caller runs it.
    bool Inline() const { return maxWorkers_ == 0; }

    // Queues job; its result (or what it threw) comes through the future.
    template <typename Job>
    std::future<Result> Run(Job&& job) {
        std::packaged_task<Result()> task(std::forward<Job>(job));
        std::future<Result> result = task.get_future();
        {
            std::lock_guard<std::mutex> hold(lock_);
            jobs_.push_back(std::move(task));
            if (idle_ == 0 && workers_.size() < maxWorkers_) {
                try {
                    workers_.emplace_back([this] { Work(); });
                } catch (const std::system_error&) {
                    // No more threads to be had: the caller runs the jobs.
                    maxWorkers_ = static_cast<unsigned>(workers_.size());
                }
            }
        }
        wake_.notify_one();
        return result;
    }

    // Runs the oldest job no worker has taken yet on the calling thread;
    // false when there is none.
    bool RunOne() {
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

private:
    void Work() {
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

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Result()>> jobs_;
    bool stop_ = false;
    unsigned idle_ = 0;        // workers waiting for a job
    unsigned maxWorkers_ = 0;  // started as jobs arrive, up to this many
    std::vector<std::thread> workers_;
};

}  // namespace zorva
