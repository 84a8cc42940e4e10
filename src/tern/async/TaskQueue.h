// TaskQueue: a task that runs its sub-tasks one after another, in the order they were added.
//
// A sub-task with its own completion handler gets its error there and the queue goes on; a
// sub-task without one stops the queue on error: the queue reports that error and the sub-tasks
// after it stay queued. Adding a task to a finished queue makes it idle again, so it can be run
// once more; tasks added while it runs are picked up by the same run.
//
// Sub-tasks that finish synchronously are taken in a loop, not by recursion, so any number of them
// run in constant stack. The queue owns its sub-tasks and destroys each one when it has finished,
// after its continuation has returned. Same thread rules as Task.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "tern/async/Task.h"

namespace Tern::Async {

class TaskQueue : public Task {
  public:
    TaskQueue();
    explicit TaskQueue(Completion completion);
    ~TaskQueue() override;

    virtual void addTask(std::unique_ptr<Task> task);
    virtual std::size_t taskCount() const;

  protected:
    void work(Completion handler) override;

  private:
    void runTasks();
    void frontFinished(ErrorPtr error);
    bool afterFront(ErrorPtr error);
    void finish(ErrorPtr error);

    std::deque<std::unique_ptr<Task>> tasks_;
    Completion handler_;
    // Set while runTasks() runs the front task, so that a synchronous completion only records its
    // error and runTasks() takes the next step in its loop.
    bool runningFront_ = false;
    bool frontFinishedSynchronously_ = false;
    ErrorPtr frontError_;
    // Cleared by the destructor: a sub-task's own handler may destroy the queue.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Tern::Async
