/*
 * Runs posted blocks on one thread, in the order they were posted. post() appends a block under
 * the mutex and wakes the thread; run() takes one block at a time and runs it outside the lock, so
 * a block may post more. The queue is shared with the thread, so it stays alive even when a block
 * destroys the worker.
 */
#include "store/SerialWorker.h"

#include <future>

namespace Quillbox {

SerialWorker::SerialWorker() : queue_(std::make_shared<Queue>()) {
    thread_ = std::thread([queue = queue_] { run(queue); });
}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
    }
    queue_->wakeUp.notify_one();
    // Joining from the worker's own thread would wait forever; detached, the thread drains the
    // queue through its own reference and exits.
    if (isCurrentThread()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void SerialWorker::post(std::function<void()> block) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->blocks.push_back(std::move(block));
    }
    queue_->wakeUp.notify_one();
}

void SerialWorker::postAndWait(const std::function<void()>& block) {
    if (isCurrentThread()) {
        block();
        return;
    }
    std::promise<void> done;
    post([&] {
        block();
        done.set_value();
    });
    done.get_future().wait();
}

void SerialWorker::run(const std::shared_ptr<Queue>& queue) noexcept {
    while (true) {
        std::function<void()> block;
        {
            std::unique_lock lock(queue->mutex);
            queue->wakeUp.wait(lock, [&] { return queue->stopping || !queue->blocks.empty(); });
            // It returns only when stopping is set and the queue is empty, so blocks queued before
            // destruction still run.
            if (queue->blocks.empty()) {
                return;
            }
            block = std::move(queue->blocks.front());
            queue->blocks.pop_front();
        }
        block();
    }
}

}  // namespace Quillbox
