/*
 * Checks TaskQueue by building queues of ImmediateTask and PendingTask objects that all write to
 * one Log, running them, and comparing the order of starts, completions, destructor marks and
 * handler reports. PendingTask lets a test finish a sub-task by hand, so it can look at the queue
 * in the middle of a run, add tasks or run the queue again. The tests cover ordering and
 * destruction, failure with and without a sub-task's own handler, re-arming after a stop, refused
 * reruns, a handler that destroys the queue, and constant stack over a long synchronous chain.
 */
#include "tern/async/TaskQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "tern/async/TestTasks.h"

namespace {

using Tern::Async::Task;
using Tern::Async::TaskQueue;
using TernTest::ImmediateTask;
using TernTest::Log;
using TernTest::PendingTask;
using TernTest::recordInto;

// The handler given to the constructor is the own completion, which run() uses when it gets no
// argument; with no sub-tasks it is called inside run() with no error.
TEST(TaskQueueTest, AnEmptyQueueSucceedsAtOnce) {
    Log log;
    TaskQueue queue(recordInto(log, "queue"));
    queue.run();
    EXPECT_EQ(log, (Log{"queue: ok"}));
    EXPECT_EQ(queue.state(), Task::Succeeded);
}

TEST(TaskQueueTest, RunsTasksInOrderAndDestroysEachWhenItHasFinished) {
    Log log;
    TaskQueue queue;
    queue.addTask(std::make_unique<ImmediateTask>(log, "a"));
    auto pending = std::make_unique<PendingTask>(log, "b");
    PendingTask& b = *pending;
    queue.addTask(std::move(pending));
    queue.addTask(std::make_unique<ImmediateTask>(log, "c"));
    queue.run(recordInto(log, "queue"));
    // When run() returns, a has finished and been destroyed and b waits; b and c are still
    // counted, because b is removed only when it finishes.
    EXPECT_EQ(log, (Log{"a", "~a", "b started"}));
    EXPECT_EQ(queue.taskCount(), 2u);
    b.finish();
    // ~b comes after the queue's report: c runs and the queue finishes while b is still inside its
    // continuation, so b is destroyed only when that returns, and the count then drops to zero.
    EXPECT_EQ(log, (Log{"a", "~a", "b started", "c", "~c", "queue: ok", "~b"}));
    EXPECT_EQ(queue.taskCount(), 0u);
}

// The queue stops at a failing task that has no handler of its own; a task with one takes the
// error and the queue goes on.
TEST(TaskQueueTest, AFailureStopsTheQueueOnlyWhenTheTaskHasNoOwnHandler) {
    // remaining is the task count left after the run, and state is the queue's final state.
    struct Case {
        const char* name;
        bool ownHandler;
        Log expectedLog;
        std::size_t remaining;
        Task::State state;
    };
    const std::vector<Case> cases = {
        {"without own handler", false, {"a", "~a", "b", "~b", "queue: boom"}, 1, Task::Failed},
        {"with own handler",
         true,
         {"a", "~a", "b", "own: boom", "~b", "c", "~c", "queue: ok"},
         0,
         Task::Succeeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        {
            TaskQueue queue;
            queue.addTask(std::make_unique<ImmediateTask>(log, "a"));
            // b fails with boom; an empty Completion means b has no own handler.
            queue.addTask(std::make_unique<ImmediateTask>(
                log, "b", "boom",
                c.ownHandler ? recordInto(log, "own") : Tern::Async::Completion()));
            queue.addTask(std::make_unique<ImmediateTask>(log, "c"));
            queue.run(recordInto(log, "queue"));
            // Without an own handler the queue stops at b, so c never runs and stays queued
            // (remaining 1); with one, own takes the error and c still runs.
            EXPECT_EQ(log, c.expectedLog);
            EXPECT_EQ(queue.taskCount(), c.remaining);
            EXPECT_EQ(queue.state(), c.state);
        }
    }
}

TEST(TaskQueueTest, AddingATaskReArmsAStoppedQueueWhichThenRunsWhatRemained) {
    Log log;
    TaskQueue queue(recordInto(log, "queue"));
    queue.addTask(std::make_unique<ImmediateTask>(log, "a", "boom"));
    queue.addTask(std::make_unique<ImmediateTask>(log, "b"));
    queue.run();
    ASSERT_EQ(queue.state(), Task::Failed);
    // Adding c to the failed queue sets it back to Idle; the next run() starts with b, which was
    // left when a failed, then runs c, and the own handler reports a second time.
    queue.addTask(std::make_unique<ImmediateTask>(log, "c"));
    EXPECT_EQ(queue.state(), Task::Idle);
    queue.run();
    EXPECT_EQ(log, (Log{"a", "~a", "queue: boom", "b", "~b", "c", "~c", "queue: ok"}));
    EXPECT_EQ(queue.state(), Task::Succeeded);
}

TEST(TaskQueueTest, TasksAddedWhileRunningArePickedUpByTheSameRun) {
    Log log;
    TaskQueue queue;
    auto pending = std::make_unique<PendingTask>(log, "a");
    PendingTask& a = *pending;
    queue.addTask(std::move(pending));
    queue.run(recordInto(log, "queue"));
    // b is added while a is pending, so the queue stays Running and runs b in the same run once a
    // finishes, before it reports ok.
    queue.addTask(std::make_unique<ImmediateTask>(log, "b"));
    EXPECT_EQ(queue.state(), Task::Running);
    a.finish();
    EXPECT_EQ(log, (Log{"a started", "b", "~b", "queue: ok", "~a"}));
}

// A task that was already run is refused by Task::run; the queue reports that instead of waiting
// for a completion that never comes.
TEST(TaskQueueTest, ATaskThatWasAlreadyRunStopsTheQueueWithAnError) {
    Log log;
    auto done = std::make_unique<ImmediateTask>(log, "a");
    // a is run directly and finishes, so it is no longer idle when the queue reaches it.
    done->run(recordInto(log, "direct"));
    TaskQueue queue;
    queue.addTask(std::move(done));
    queue.addTask(std::make_unique<ImmediateTask>(log, "b"));
    queue.run(recordInto(log, "queue"));
    // Task::run refuses a with the already-finished error, which the queue passes to its handler;
    // a is destroyed, b never runs and stays, giving a count of one.
    EXPECT_EQ(log, (Log{"a", "direct: ok", "~a",
                        "queue: Can't run a task that has already finished; it must be made idle "
                        "again first"}));
    EXPECT_EQ(queue.taskCount(), 1u);
}

TEST(TaskQueueTest, RunningARunningQueueAgainReportsAnErrorAndLeavesTheFirstRunAlone) {
    Log log;
    TaskQueue queue;
    auto pending = std::make_unique<PendingTask>(log, "a");
    PendingTask& a = *pending;
    queue.addTask(std::move(pending));
    queue.run(recordInto(log, "first"));
    // The second run() while the first is pending fails at once through its own handler; the first
    // handler still gets ok when a finishes.
    queue.run(recordInto(log, "second"));
    a.finish();
    EXPECT_EQ(log, (Log{"a started", "second: Can't run a task that is already running",
                        "first: ok", "~a"}));
}

TEST(TaskQueueTest, ASubTasksOwnHandlerMayDestroyTheQueue) {
    Log log;
    auto queue = std::make_unique<TaskQueue>();
    // a's own handler resets the unique_ptr, which destroys the queue from inside a's
    // continuation.
    auto pending = std::make_unique<PendingTask>(log, "a", [&](Tern::ErrorPtr) {
        log.push_back("own");
        queue.reset();
    });
    PendingTask& a = *pending;
    queue->addTask(std::move(pending));
    queue->addTask(std::make_unique<ImmediateTask>(log, "b"));
    queue->run(recordInto(log, "queue"));
    // b has not run and is destroyed with the queue; the queue's handler is never called, so
    // nothing with "queue" appears in the log.
    a.finish();
    EXPECT_EQ(queue, nullptr);
    // `a` is still inside its continuation when the queue goes, so it is destroyed after that
    // returns.
    EXPECT_EQ(log, (Log{"a started", "own", "~b", "~a"}));
}

// Each task adds the next one from inside its own work, so the queue holds at most two tasks while
// a million of them finish synchronously; the stack must not grow with them.
class ChainTask : public Task {
  public:
    // firstFrame and deepestFrame are shared by every link of the chain, so the test can read the
    // stack depth reached across all of them.
    ChainTask(TaskQueue& queue, int remaining, std::uintptr_t& firstFrame,
              std::uintptr_t& deepestFrame)
        : queue_(queue),
          remaining_(remaining),
          firstFrame_(firstFrame),
          deepestFrame_(deepestFrame) {}

  protected:
    void work(Tern::Async::Completion handler) override {
        // The address of this work() frame is compared across links; if each task were run by a
        // nested call, it would fall by at least one frame per task.
        const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (firstFrame_ == 0) {
            firstFrame_ = frame;
        }
        deepestFrame_ = std::min(deepestFrame_, frame);
        // remaining counts this link too, so a chain started at 1'000'000 runs that many tasks and
        // the last one, with remaining 1, adds none.
        if (remaining_ > 1) {
            // The next link is added before handler is called, so the queue already holds it when
            // it goes on.
            queue_.addTask(
                std::make_unique<ChainTask>(queue_, remaining_ - 1, firstFrame_, deepestFrame_));
        }
        handler(nullptr);
    }

  private:
    TaskQueue& queue_;
    int remaining_;
    std::uintptr_t& firstFrame_;
    std::uintptr_t& deepestFrame_;
};

TEST(TaskQueueTest, AMillionSynchronousTasksRunInConstantStack) {
    TaskQueue queue;
    std::uintptr_t firstFrame = 0;
    // UINTPTR_MAX lets the first std::min take the first frame; the check below expects deeper
    // frames at lower addresses.
    std::uintptr_t deepestFrame = UINTPTR_MAX;
    queue.addTask(std::make_unique<ChainTask>(queue, 1'000'000, firstFrame, deepestFrame));
    int calls = 0;
    queue.run([&](Tern::ErrorPtr error) {
        EXPECT_FALSE(error);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(queue.taskCount(), 0u);
    // The spread between the first and the deepest work() frame must stay under 1024 bytes, far
    // less than a million nested frames would need.
    EXPECT_LT(firstFrame - deepestFrame, 1024u);
}

}  // namespace
