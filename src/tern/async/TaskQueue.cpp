#include "tern/async/TaskQueue.h"

namespace Tern::Async {

TaskQueue::TaskQueue() = default;

TaskQueue::TaskQueue(Completion completion) : Task(std::move(completion)) {}

TaskQueue::~TaskQueue() {
    *alive_ = false;
    for (std::unique_ptr<Task>& task : tasks_) {
        dispose(std::move(task));
    }
}

void TaskQueue::addTask(std::unique_ptr<Task> task) {
    tasks_.push_back(std::move(task));
    if (isDone()) {
        setState(Idle);
    }
}

std::size_t TaskQueue::taskCount() const {
    return tasks_.size();
}

void TaskQueue::work(Completion handler) {
    handler_ = std::move(handler);
    runTasks();
}

void TaskQueue::runTasks() {
    for (;;) {
        if (tasks_.empty()) {
            finish(nullptr);
            return;
        }
        runningFront_ = true;
        frontFinishedSynchronously_ = false;
        tasks_.front()->run([this](ErrorPtr error) { frontFinished(std::move(error)); });
        runningFront_ = false;
        if (!frontFinishedSynchronously_) {
            return;  // frontFinished() goes on when the front task completes
        }
        if (!afterFront(std::move(frontError_))) {
            return;
        }
    }
}

void TaskQueue::frontFinished(ErrorPtr error) {
    if (runningFront_) {
        frontFinishedSynchronously_ = true;
        frontError_ = std::move(error);
        return;
    }
    if (afterFront(std::move(error))) {
        runTasks();
    }
}

// Removes the finished front task and hands its error on. Returns whether the queue goes on; when
// it returns false the queue has finished or been destroyed and must not be touched.
bool TaskQueue::afterFront(ErrorPtr error) {
    // Taken out of the task: the handler may destroy the queue, and with it the task that holds
    // the handler, while it still runs.
    const Completion own = std::move(tasks_.front()->completion());
    if (own) {
        // The task's own handler takes the error: the queue goes on whatever it was.
        const std::shared_ptr<bool> alive = alive_;
        own(std::move(error));
        if (!*alive) {
            return false;
        }
        error = nullptr;
    }
    std::unique_ptr<Task> front = std::move(tasks_.front());
    tasks_.pop_front();
    dispose(std::move(front));
    if (error) {
        finish(std::move(error));
        return false;
    }
    return true;
}

void TaskQueue::finish(ErrorPtr error) {
    Completion handler = std::move(handler_);
    handler(std::move(error));
}

}  // namespace Tern::Async
