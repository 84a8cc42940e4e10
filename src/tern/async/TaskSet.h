// TaskSet: a task that starts all its sub-tasks at once and finishes when the last has finished.
//
// A set always succeeds: a sub-task's error goes to that sub-task's own completion handler, or,
// when it has none, is printed to standard output as "Error: <message>" and dropped. A set whose
// sub-tasks all finish synchronously finishes once, after the last one was started. Adding a task
// to a finished set makes it idle again; a task added while the set runs is started at once and
// the set waits for it too.
//
// The set owns its sub-tasks and destroys each one when it has finished, after its continuation
// has returned. Same thread rules as Task.
#pragma once

#include <list>
#include <memory>

#include "tern/async/Task.h"

namespace Tern::Async {

class TaskSet : public Task {
  public:
    TaskSet();
    explicit TaskSet(Completion completion);
    ~TaskSet() override;

    virtual void addTask(std::unique_ptr<Task> task);

  protected:
    void work(Completion handler) override;

  private:
    using TaskList = std::list<std::unique_ptr<Task>>;

    void startPending();
    void taskFinished(TaskList::iterator task, ErrorPtr error);

    TaskList pending_;
    TaskList running_;
    Completion handler_;
    // Set while work() starts the pending tasks, so that a task finishing synchronously cannot
    // finish the set before the later ones have been started.
    bool starting_ = false;
    // Cleared by the destructor: a sub-task's own handler may destroy the set.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Tern::Async
