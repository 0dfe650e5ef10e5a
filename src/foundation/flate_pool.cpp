/*
 * Chooses how many threads may compress and turns each buffer into a job whose result arrives
 * through a future. CompressJob does the work in both cases, whether Compress runs it at once or
 * hands it to the queue.
 */
#include "foundation/flate_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/flate.h"

namespace zorva {

namespace {

constexpr unsigned kMaxThreads = 8;

FlatePool::Result CompressJob(std::string& input, int level) {
    FlatePool::Result r;
    r.packed = FlateCompress(input, level);
    // Without a compressed form the caller still needs the original bytes, which were moved into
    // the job.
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
        // A count of 0 means the processor number is unknown, so the affinity count stands in.
        if (allowed > 0 && (count == 0 || static_cast<unsigned>(allowed) < count))
            count = static_cast<unsigned>(allowed);
    }
    count = std::clamp(count, 1u, kMaxThreads);
    if (const char* text = std::getenv("ZORVA_SAVE_THREADS")) {
        char* end = nullptr;
        const unsigned long wanted = std::strtoul(text, &end, 10);
        // strtoul accepts leading blanks and signs, hence the digit test. The variable can only
        // lower the count.
        if (end != text && *end == '\0' && text[0] >= '0' && text[0] <= '9' && wanted >= 1 && wanted < count)
            count = static_cast<unsigned>(wanted);
    }
    return count;
}

std::future<FlatePool::Result> FlatePool::Compress(std::string input, int level) {
    auto job = [input = std::move(input), level]() mutable { return CompressJob(input, level); };
    if (queue_.Inline()) {
        std::packaged_task<Result()> task(std::move(job));
        std::future<Result> result = task.get_future();
        // Runs before the return, so the future is already ready; an exception from the job is
        // stored in it.
        task();
        return result;
    }
    return queue_.Run(std::move(job));
}

}  // namespace zorva
