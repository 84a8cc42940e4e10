// Tasks for the tests of the task classes: one that finishes inside run() with a chosen outcome,
// and one that finishes only when the test says so. Both write what happens to a shared log.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tern/async/Task.h"

namespace TernTest {

using Log = std::vector<std::string>;

// Finishes inside work(), with an error when `failure` is set.
class ImmediateTask : public Tern::Async::Task {
  public:
    ImmediateTask(Log& log, std::string name, std::optional<std::string> failure = std::nullopt,
                  Tern::Async::Completion own = {})
        : Task(std::move(own)), log_(log), name_(std::move(name)), failure_(std::move(failure)) {}
    ~ImmediateTask() override { log_.push_back("~" + name_); }

  protected:
    void work(Tern::Async::Completion handler) override {
        log_.push_back(name_);
        handler(failure_ ? Tern::makeError(*failure_) : nullptr);
    }

  private:
    Log& log_;
    std::string name_;
    std::optional<std::string> failure_;
};

// Starts in work() and finishes when the test calls finish().
class PendingTask : public Tern::Async::Task {
  public:
    PendingTask(Log& log, std::string name, Tern::Async::Completion own = {})
        : Task(std::move(own)), log_(log), name_(std::move(name)) {}
    ~PendingTask() override { log_.push_back("~" + name_); }

    bool started() const { return static_cast<bool>(continuation_); }

    // Calls the continuation kept in the task itself, as a task driven by a callback would; the
    // task must not be touched afterwards.
    void finish(Tern::ErrorPtr error = nullptr) { continuation_(std::move(error)); }

  protected:
    void work(Tern::Async::Completion handler) override {
        log_.push_back(name_ + " started");
        continuation_ = std::move(handler);
    }

  private:
    Log& log_;
    std::string name_;
    Tern::Async::Completion continuation_;
};

// Records the error a handler got: "ok" for none, the message otherwise.
inline Tern::Async::Completion recordInto(Log& log, std::string name) {
    return [&log, name = std::move(name)](Tern::ErrorPtr error) {
        log.push_back(name + ": " + (error ? error->message() : "ok"));
    };
}

}  // namespace TernTest
