/*
 * Runs sub-tasks side by side. addTask() puts them in pending_, and startPending() moves each one
 * to running_ before running it, so its continuation can find and erase it. The set completes when
 * both lists are empty and no start loop is active. A sub-task's error goes to its own handler if
 * it has one, or is printed otherwise; either way the set's handler gets success.
 */
#include "tern/async/TaskSet.h"

#include <cstdio>

namespace Tern::Async {

TaskSet::TaskSet() = default;

TaskSet::TaskSet(Completion completion) : Task(std::move(completion)) {}

TaskSet::~TaskSet() {
    *alive_ = false;
    for (TaskList* list : {&pending_, &running_}) {
        for (std::unique_ptr<Task>& task : *list) {
            dispose(std::move(task));
        }
    }
}

void TaskSet::addTask(std::unique_ptr<Task> task) {
    pending_.push_back(std::move(task));
    if (isDone()) {
        setState(Idle);
    } else if (state() == Running && !starting_) {
        startPending();
    }
}

void TaskSet::work(Completion handler) {
    handler_ = std::move(handler);
    startPending();
}

void TaskSet::startPending() {
    starting_ = true;
    const std::shared_ptr<bool> alive = alive_;
    while (!pending_.empty()) {
        running_.splice(running_.end(), pending_, pending_.begin());
        const TaskList::iterator task = std::prev(running_.end());
        (*task)->run([this, task](ErrorPtr error) { taskFinished(task, std::move(error)); });
        // A task that finished synchronously may have destroyed the set through its own handler,
        // so nothing more may be touched.
        if (!*alive) {
            return;
        }
    }
    starting_ = false;
    // taskFinished() does not complete the set while starting_ is set, so a set whose tasks all
    // finished synchronously, or that had no tasks, completes here.
    if (running_.empty()) {
        Completion handler = std::move(handler_);
        handler(nullptr);
    }
}

void TaskSet::taskFinished(TaskList::iterator task, ErrorPtr error) {
    // Taken out of the task: the handler may destroy the set, and with it the task that holds the
    // handler, while it still runs.
    const Completion own = std::move((*task)->completion());
    if (own) {
        const std::shared_ptr<bool> alive = alive_;
        own(std::move(error));
        if (!*alive) {
            return;
        }
        error = nullptr;
    }
    std::unique_ptr<Task> finished = std::move(*task);
    running_.erase(task);
    dispose(std::move(finished));
    if (error) {
        std::printf("Error: %s\n", error->message().c_str());
    }
    if (pending_.empty() && running_.empty() && !starting_ && handler_) {
        Completion handler = std::move(handler_);
        handler(nullptr);
    }
}

}  // namespace Tern::Async
