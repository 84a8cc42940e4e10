/*
 * Checks the Task base class through small subclasses: the Idle, Running, Succeeded and Failed
 * states, one handler call per run, the own completion used by run() without an argument, refusal
 * of a run that does not start from Idle, re-arming through setState, and how exceptions from
 * work() become errors. Some tests capture stderr to check the notices printed for exceptions and
 * completions that arrive after a run has already ended.
 */
#include "tern/async/Task.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tern/async/TestTasks.h"

namespace {

using Tern::Async::Task;
using TernTest::ImmediateTask;
using TernTest::Log;
using TernTest::PendingTask;
using TernTest::recordInto;

TEST(TaskTest, RunMovesThroughTheStatesAndCallsTheHandlerOnce) {
    Log log;
    PendingTask task(log, "a");
    EXPECT_EQ(task.state(), Task::Idle);
    task.run(recordInto(log, "handler"));
    EXPECT_EQ(task.state(), Task::Running);
    EXPECT_FALSE(task.isDone());
    // A non-null error ends the run as Failed, and the handler gets its message.
    task.finish(Tern::makeError("disk full", Tern::Error::PathNotFound));
    EXPECT_EQ(task.state(), Task::Failed);
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(log, (Log{"a started", "handler: disk full"}));
}

TEST(TaskTest, RunWithoutArgumentUsesTheOwnCompletion) {
    Log log;
    // std::nullopt means no failure, and the own completion is the fourth argument.
    ImmediateTask task(log, "a", std::nullopt, recordInto(log, "own"));
    task.run();
    EXPECT_EQ(task.state(), Task::Succeeded);
    EXPECT_EQ(log, (Log{"a", "own: ok"}));
}

// A task runs at most once; a second run must not leave its caller waiting for ever.
TEST(TaskTest, RunningATaskThatIsNotIdleReportsAnErrorInsteadOfRunningIt) {
    Log log;
    PendingTask task(log, "a");
    task.run(recordInto(log, "first"));
    task.run(recordInto(log, "while running"));
    task.finish();
    // Both refused runs report through their own handler and leave the state alone, so it stays
    // Succeeded from the first run.
    task.run(recordInto(log, "after finishing"));
    EXPECT_EQ(log, (Log{"a started", "while running: Can't run a task that is already running",
                        "first: ok",
                        "after finishing: Can't run a task that has already finished; it must be "
                        "made idle again first"}));
    EXPECT_EQ(task.state(), Task::Succeeded);
}

TEST(TaskTest, SetStateIdleReArmsAFinishedTask) {
    Log log;
    ImmediateTask task(log, "a");
    task.run(recordInto(log, "first"));
    // Setting Idle by hand is what lets the finished task run again.
    task.setState(Task::Idle);
    task.run(recordInto(log, "second"));
    EXPECT_EQ(log, (Log{"a", "first: ok", "a", "second: ok"}));
}

// work() calls thrower_ and never calls its completion, so any handler call comes from Task::run
// turning the exception into an error.
class ThrowingTask : public Task {
  public:
    explicit ThrowingTask(std::function<void()> thrower) : thrower_(std::move(thrower)) {}

  protected:
    void work(Tern::Async::Completion) override { thrower_(); }

  private:
    std::function<void()> thrower_;
};

TEST(TaskTest, AnExceptionFromWorkBecomesTheTasksError) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::string message;
        std::int64_t code;
    };
    // A Tern::Error keeps its message and code, a std::exception gets an "Unexpected exception: "
    // prefix and code Core, and anything else gets a fixed message and code Core.
    const std::vector<Case> cases = {
        {"Tern::Error keeps message and code",
         [] { throw Tern::Error("offline", Tern::Error::Network); }, "offline",
         Tern::Error::Network},
        {"std::exception", [] { throw std::runtime_error("boom"); }, "Unexpected exception: boom",
         Tern::Error::Core},
        {"anything else", [] { throw 42; }, "Unexpected exception of unknown type",
         Tern::Error::Core},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowingTask task(c.thrower);
        int calls = 0;
        Tern::ErrorPtr received;
        task.run([&](Tern::ErrorPtr error) {
            ++calls;
            received = std::move(error);
        });
        // Exactly one call, even though work never called its handler.
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(received);
        EXPECT_EQ(received->message(), c.message);
        EXPECT_EQ(received->code(), c.code);
        EXPECT_EQ(task.state(), Task::Failed);
    }
}

// Reports success and then throws, so the exception arrives after the run has ended.
class FinishThenThrowTask : public Task {
  protected:
    void work(Tern::Async::Completion handler) override {
        handler(nullptr);
        throw std::runtime_error("late");
    }
};

TEST(TaskTest, AnExceptionAfterTheContinuationIsReportedWithoutCallingTheHandlerAgain) {
    FinishThenThrowTask task;
    Log log;
    testing::internal::CaptureStderr();
    task.run(recordInto(log, "handler"));
    // The exception is printed to stderr, with the same wording a thrown std::exception gets, and
    // is not passed to the handler.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Exception after a task had finished: Unexpected exception: late\n");
    EXPECT_EQ(log, (Log{"handler: ok"}));
    EXPECT_EQ(task.state(), Task::Succeeded);
}

// Keeps its completion in a public member and then throws, so the test can call that completion
// after run() has ended with the exception.
class ThrowAfterArrangingTask : public Task {
  public:
    Tern::Async::Completion later;

  protected:
    void work(Tern::Async::Completion handler) override {
        later = std::move(handler);
        throw std::runtime_error("half done");
    }
};

// The exception already ended the run; the work's late completion must not end it a second time.
TEST(TaskTest, ACompletionArrivingAfterWorkThrewIsIgnored) {
    ThrowAfterArrangingTask task;
    Log log;
    task.run(recordInto(log, "handler"));
    EXPECT_EQ(task.state(), Task::Failed);
    testing::internal::CaptureStderr();
    Tern::Async::Completion later = std::move(task.later);
    // The late call only prints a notice and leaves both the handler and the Failed state alone.
    later(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "A task completed after its work had thrown; ignoring the result\n");
    EXPECT_EQ(log, (Log{"handler: Unexpected exception: half done"}));
    EXPECT_EQ(task.state(), Task::Failed);
}

}  // namespace
