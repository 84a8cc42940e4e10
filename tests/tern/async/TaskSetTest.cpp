/*
 * Checks TaskSet, which starts every sub-task at once and finishes when the last one has finished.
 * The tests use ImmediateTask and PendingTask, whose log entries show the order of start,
 * completion and destruction; PendingTask lets a test finish tasks in any order or add them in the
 * middle of a run. They cover the empty set, a single report after synchronous sub-tasks, errors
 * that go to own handlers or stdout without failing the set, late additions and re-arming.
 */
#include "tern/async/TaskSet.h"

#include <gtest/gtest.h>

#include <memory>

#include "tern/async/TestTasks.h"

namespace {

using Tern::Async::Task;
using Tern::Async::TaskSet;
using TernTest::ImmediateTask;
using TernTest::Log;
using TernTest::PendingTask;
using TernTest::recordInto;

TEST(TaskSetTest, AnEmptySetSucceedsAtOnce) {
    Log log;
    TaskSet set(recordInto(log, "set"));
    set.run();
    EXPECT_EQ(log, (Log{"set: ok"}));
    EXPECT_EQ(set.state(), Task::Succeeded);
}

TEST(TaskSetTest, SynchronousTasksFinishTheSetExactlyOnceAfterTheLastWasStarted) {
    Log log;
    TaskSet set;
    for (const char* name : {"a", "b", "c"}) {
        set.addTask(std::make_unique<ImmediateTask>(log, name));
    }
    set.run(recordInto(log, "set"));
    // Each synchronous task is destroyed right after it finishes and before the next one starts;
    // the set reports ok once, after c.
    EXPECT_EQ(log, (Log{"a", "~a", "b", "~b", "c", "~c", "set: ok"}));
}

TEST(TaskSetTest, StartsAllTasksAtOnceAndFinishesWithTheLast) {
    Log log;
    TaskSet set;
    auto first = std::make_unique<PendingTask>(log, "a");
    auto second = std::make_unique<PendingTask>(log, "b");
    PendingTask& a = *first;
    PendingTask& b = *second;
    set.addTask(std::move(first));
    set.addTask(std::move(second));
    set.run(recordInto(log, "set"));
    // Both were started inside run(), before either finished.
    EXPECT_TRUE(a.started());
    EXPECT_TRUE(b.started());
    b.finish();
    // b finishing first leaves the set Running, still waiting for a.
    EXPECT_EQ(set.state(), Task::Running);
    a.finish();
    // ~a comes after set: ok because a is destroyed only once its own continuation, which finished
    // the set, has returned.
    EXPECT_EQ(log, (Log{"a started", "b started", "~b", "set: ok", "~a"}));
}

// Errors never fail the set: they go to the task's own handler or are printed.
TEST(TaskSetTest, ASubTaskErrorGoesToItsOwnHandlerOrIsPrintedAndTheSetSucceeds) {
    struct Case {
        const char* name;
        bool ownHandler;
        Log expectedLog;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"without own handler", false, {"a", "~a", "b", "~b", "set: ok"}, "Error: boom\n"},
        {"with own handler", true, {"a", "own: boom", "~a", "b", "~b", "set: ok"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        TaskSet set;
        set.addTask(std::make_unique<ImmediateTask>(
            log, "a", "boom", c.ownHandler ? recordInto(log, "own") : Tern::Async::Completion()));
        set.addTask(std::make_unique<ImmediateTask>(log, "b"));
        // An error without an own handler is printed to stdout as "Error: " plus its message.
        testing::internal::CaptureStdout();
        set.run(recordInto(log, "set"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // With an own handler, own logs a's error before ~a; in both cases b still runs and the
        // set reports ok.
        EXPECT_EQ(log, c.expectedLog);
        EXPECT_EQ(set.state(), Task::Succeeded);
    }
}

TEST(TaskSetTest, ATaskAddedWhileTheSetRunsIsStartedAndAwaited) {
    Log log;
    TaskSet set;
    auto first = std::make_unique<PendingTask>(log, "a");
    auto second = std::make_unique<PendingTask>(log, "b");
    PendingTask& a = *first;
    PendingTask& b = *second;
    set.addTask(std::move(first));
    set.run(recordInto(log, "set"));
    // The set is Running, so b is started within addTask itself.
    set.addTask(std::move(second));
    EXPECT_TRUE(b.started());
    a.finish();
    EXPECT_EQ(set.state(), Task::Running);
    b.finish();
    EXPECT_EQ(log, (Log{"a started", "b started", "~a", "set: ok", "~b"}));
}

TEST(TaskSetTest, AddingATaskReArmsAFinishedSet) {
    Log log;
    TaskSet set(recordInto(log, "set"));
    set.addTask(std::make_unique<ImmediateTask>(log, "a"));
    set.run();
    // Adding b after the set succeeded sets it back to Idle; the second run() starts only b, since
    // a is gone, and the own handler reports a second time.
    set.addTask(std::make_unique<ImmediateTask>(log, "b"));
    EXPECT_EQ(set.state(), Task::Idle);
    set.run();
    EXPECT_EQ(log, (Log{"a", "~a", "set: ok", "b", "~b", "set: ok"}));
}

}  // namespace
