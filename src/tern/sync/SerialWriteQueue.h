// SerialWriteQueue: runs the write jobs on one update log one after another. A job starts when the
// previous one has called its `done` callback, synchronously or later; the caller's handler then
// gets that job's result. Writes whose completions arrive later (a remote log) can therefore never
// interleave, so two local updates can never be stamped with the same count.
//
// Jobs that finish synchronously are taken in a loop, in constant stack. A handler may destroy the
// queue; a `done` callback that arrives after the queue was destroyed is ignored. One thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "tern/async/Completion.h"

namespace Tern::Sync {

class SerialWriteQueue {
  public:
    using Job = std::function<void(Async::Completion done)>;

    SerialWriteQueue() = default;
    ~SerialWriteQueue() { *alive_ = false; }
    SerialWriteQueue(const SerialWriteQueue&) = delete;
    SerialWriteQueue& operator=(const SerialWriteQueue&) = delete;

    void enqueue(Job job, Async::Completion handler);
    bool isIdle() const { return !running_ && jobs_.empty(); }

  private:
    void runJobs();

    std::deque<std::pair<Job, Async::Completion>> jobs_;
    bool running_ = false;
    bool looping_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Tern::Sync
