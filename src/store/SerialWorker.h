// SerialWorker: one thread that runs posted blocks one after another, in the order posted. A block
// must not let an exception escape (that ends the program, as for any thread). Destroying the
// worker runs the blocks still queued, then joins the thread; when the last reference to the
// worker's owner is dropped by one of its own blocks, the thread finishes the queue and exits on
// its own.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Quillbox {

class SerialWorker {
  public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> block);
    // Runs `block` on the worker and waits for it; runs it at once when called on the worker.
    void postAndWait(const std::function<void()>& block);
    bool isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable wakeUp;
        std::deque<std::function<void()>> blocks;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<Queue>& queue) noexcept;

    std::shared_ptr<Queue> queue_;
    std::thread thread_;
};

}  // namespace Quillbox
