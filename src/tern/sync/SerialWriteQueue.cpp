/*
 * enqueue appends a job and starts runJobs unless a loop is already running; each job's done
 * callback clears running_ and either lets the running loop continue or, when it arrives after the
 * loop ended, restarts runJobs itself.
 */
#include "tern/sync/SerialWriteQueue.h"

namespace Tern::Sync {

void SerialWriteQueue::enqueue(Job job, Async::Completion handler) {
    jobs_.emplace_back(std::move(job), std::move(handler));
    if (!looping_) {
        runJobs();
    }
}

void SerialWriteQueue::runJobs() {
    // This local copy keeps the flag readable even after a handler has destroyed the queue.
    const std::shared_ptr<bool> alive = alive_;
    looping_ = true;
    while (!running_ && !jobs_.empty()) {
        auto [job, handler] = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        job([this, alive, handler = std::move(handler)](ErrorPtr error) {
            if (!*alive) {
                return;
            }
            running_ = false;
            // Called synchronously, the loop below takes the next job; called later, this does.
            const bool resume = !looping_;
            if (handler) {
                handler(std::move(error));
            }
            if (resume && *alive) {
                runJobs();
            }
        });
        // The job or a handler may have destroyed the queue, so no member may be touched.
        if (!*alive) {
            return;
        }
    }
    looping_ = false;
}

}  // namespace Tern::Sync
