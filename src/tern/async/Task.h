// Task: one piece of asynchronous work that runs at most once and reports to a completion handler.
// Subclasses implement work(); TaskQueue runs tasks one after another, TaskSet side by side.
//
// Contract:
// - run() moves an idle task to Running and calls work() with a continuation; the continuation
//   records Succeeded or Failed and passes the error on. A task that is not idle is not run again:
//   the caller's handler gets an error instead, so that nobody waits for it forever.
// - work() calls its continuation exactly once, synchronously or later, and must not touch the
//   task after doing so: the continuation may have ended the task's life.
// - An exception that escapes work() becomes the task's error (or, when work() had already called
//   its continuation, a line on standard error); it never leaves run(). A completion that work()
//   arranged before throwing is ignored when it arrives.
// - Tasks take no locks; one task belongs to one thread.
// - Whoever may destroy a task from inside that task's continuation (queues and sets do) hands it
//   to dispose(), which postpones the destruction until the continuation has returned.
// - A task may be destroyed while its work is still out (its queue or set went away); should the
//   work's continuation arrive after that, it is reported on standard error and ignored.
// - Queues and sets take a sub-task's own handler out of the sub-task before calling it, so the
//   handler may destroy the queue or set, and with it the sub-task, while it runs.
#pragma once

#include <cstdint>
#include <memory>

#include "tern/async/Completion.h"

namespace Tern::Async {

class Task {
  public:
    enum State : std::int32_t {
        Idle = 0,
        Running = 1,
        Succeeded = 2,
        Failed = 3,
    };

    Task() = default;
    explicit Task(Completion completion);
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Runs with the task's own completion handler.
    virtual void run();
    virtual void run(Completion handler);
    virtual State state() const;
    virtual bool isDone() const;
    // The handler given at construction, possibly empty. Queues and sets decide who calls it.
    virtual Completion& completion();
    virtual void setState(State state);

    // Destroys `task` now, or, when its continuation is running, right after that returns.
    static void dispose(std::unique_ptr<Task> task);

  protected:
    virtual void work(Completion handler) = 0;

  private:
    struct RunRecord;
    void finish(std::shared_ptr<RunRecord> record, ErrorPtr error);

    Completion completion_;
    State state_ = Idle;
    std::shared_ptr<RunRecord> currentRun_;
};

}  // namespace Tern::Async
