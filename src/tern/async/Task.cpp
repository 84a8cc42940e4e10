#include "tern/async/Task.h"

#include <cstdio>

#include "tern/Assert.h"
#include "tern/async/ErrorFromException.h"

namespace Tern::Async {

// Shared by a run and its continuation, so that both can tell what happened to the other without
// touching a task that may be gone.
struct Task::RunRecord {
    Completion handler;
    bool finished = false;
    bool endedByException = false;
    bool inContinuation = false;
    bool disposeRequested = false;
    // Set by the destructor: a continuation that work() handed to someone else may still arrive.
    bool taskDestroyed = false;
};

Task::Task(Completion completion) : completion_(std::move(completion)) {}

Task::~Task() {
    if (currentRun_) {
        currentRun_->taskDestroyed = true;
    }
}

void Task::run() {
    run(completion_);
}

void Task::run(Completion handler) {
    if (state_ != Idle) {
        if (handler) {
            handler(makeError(state_ == Running ? "Can't run a task that is already running"
                                                : "Can't run a task that has already finished; "
                                                  "it must be made idle again first"));
        }
        return;
    }
    state_ = Running;
    auto record = std::make_shared<RunRecord>();
    record->handler = std::move(handler);
    currentRun_ = record;
    try {
        work([this, record](ErrorPtr error) {
            if (record->taskDestroyed) {
                // Whoever was waiting for the task let it go (a queue or set was destroyed while
                // it ran); there is nobody left to tell.
                std::fprintf(stderr,
                             "A task completed after it was destroyed; ignoring the result\n");
                return;
            }
            finish(record, std::move(error));
        });
    } catch (...) {
        ErrorPtr error = errorFromCurrentException();
        if (!record->finished) {
            record->endedByException = true;
            finish(record, std::move(error));
        } else {
            std::fprintf(stderr, "Exception after a task had finished: %s\n",
                         error->message().c_str());
        }
    }
}

// `record` is taken by value: it must outlive the handler, which may destroy the task and with it
// the continuation that holds the other references.
void Task::finish(std::shared_ptr<RunRecord> record, ErrorPtr error) {
    if (record->finished && record->endedByException) {
        // The run already ended with the exception; the task may even be gone.
        std::fprintf(stderr, "A task completed after its work had thrown; ignoring the result\n");
        return;
    }
    TERN_ASSERT(!record->finished && "A task must call its continuation exactly once",
                "Async/Task");
    record->finished = true;
    state_ = error ? Failed : Succeeded;
    record->inContinuation = true;
    if (record->handler) {
        record->handler(std::move(error));
    }
    record->inContinuation = false;
    // Only a requested disposal keeps the task alive up to here; otherwise the handler may have
    // destroyed it, so nothing below may touch it.
    if (record->disposeRequested) {
        delete this;
    }
}

Task::State Task::state() const {
    return state_;
}

bool Task::isDone() const {
    return state_ == Succeeded || state_ == Failed;
}

Completion& Task::completion() {
    return completion_;
}

void Task::setState(State state) {
    state_ = state;
}

void Task::dispose(std::unique_ptr<Task> task) {
    if (task && task->currentRun_ && task->currentRun_->inContinuation) {
        task->currentRun_->disposeRequested = true;
        task.release();
    }
}

}  // namespace Tern::Async
