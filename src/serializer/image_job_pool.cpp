/*
 * Jobs wait in one queue under lock_, and the oldest is taken first, by a worker or by a caller of
 * RunOne. Run starts a worker when none is idle and the cap allows one more. A job runs with the
 * mutex released, so others can queue and take work meanwhile, and its result or exception travels
 * through the future.
 */
#include "serializer/image_job_pool.h"

#include <system_error>
#include <utility>

namespace zorva {

ImageJobPool::ImageJobPool(unsigned threads) {
    // The caller is one of the threads: 4 gives 3 workers, while 0 or 1 leaves the cap at 0.
    if (threads >= 2) maxWorkers_ = threads - 1;
    workers_.reserve(maxWorkers_);
}

ImageJobPool::~ImageJobPool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        // Jobs nobody waits for any more are dropped; running ones finish.
        jobs_.clear();
    }
    wake_.notify_all();
    // The mutex must be free here, as a worker locks it again after its job before it sees stop_.
    for (std::thread& t : workers_) t.join();
}

std::future<std::string> ImageJobPool::Run(std::function<std::string()> job) {
    std::packaged_task<std::string()> task(std::move(job));
    std::future<std::string> result = task.get_future();
    {
        std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back(std::move(task));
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

bool ImageJobPool::RunOne() {
    std::packaged_task<std::string()> job;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (jobs_.empty()) return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    job();
    return true;
}

void ImageJobPool::Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        ++idle_;
        wake_.wait(hold, [this] { return stop_ || !jobs_.empty(); });
        --idle_;
        if (stop_) return;
        std::packaged_task<std::string()> job = std::move(jobs_.front());
        jobs_.pop_front();
        hold.unlock();
        job();
        hold.lock();
    }
}

}  // namespace zorva
