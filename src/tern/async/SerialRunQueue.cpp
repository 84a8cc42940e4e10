#include "tern/async/SerialRunQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace Tern::Async {

// What the queue's thread and the queue object share; the thread keeps it alive, so it may outlive
// a queue destroyed by one of its own blocks.
struct SerialRunQueue::Shared {
    explicit Shared(std::string name) : name(std::move(name)) {}

    const std::string name;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> blocks;
    bool stopping = false;
};

SerialRunQueue::SerialRunQueue(std::string name)
    : shared_(std::make_shared<Shared>(std::move(name))),
      thread_(runBlocks, shared_),
      threadID_(thread_.get_id()) {}

SerialRunQueue::~SerialRunQueue() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->changed.notify_one();
    if (isCurrent()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void SerialRunQueue::runBlocks(std::shared_ptr<Shared> shared) {
    // Linux limits thread names to 15 bytes.
    pthread_setname_np(pthread_self(), shared->name.substr(0, 15).c_str());
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->stopping || !shared->blocks.empty(); });
        if (shared->blocks.empty()) {
            return;
        }
        Block block = std::move(shared->blocks.front());
        shared->blocks.pop_front();
        lock.unlock();
        block();
        block = nullptr;  // whatever the block holds goes before the next one runs
        lock.lock();
    }
}

void SerialRunQueue::post(Block block) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->blocks.push_back(std::move(block));
    }
    shared_->changed.notify_one();
}

void SerialRunQueue::runAsync(Block block) {
    post([block = std::move(block), shared = shared_.get()] {
        runReportingExceptions(block, shared->name);
    });
}

void SerialRunQueue::runSync(Block block) {
    if (isCurrent()) {
        block();
        return;
    }
    postAndWait(block, [this](Block wrapped) { post(std::move(wrapped)); });
}

bool SerialRunQueue::isCurrent() const {
    return std::this_thread::get_id() == threadID_;
}

const std::string& SerialRunQueue::name() const {
    return shared_->name;
}

}  // namespace Tern::Async
