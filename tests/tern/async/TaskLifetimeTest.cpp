// What happens when a queue or set goes away while its sub-tasks are still running or reporting:
// nothing may touch freed memory, whichever way the task finishes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tern/async/TaskQueue.h"
#include "tern/async/TaskSet.h"
#include "tern/async/TestTasks.h"

namespace {

using Tern::Async::Completion;
using Tern::Async::Task;
using Tern::Async::TaskQueue;
using Tern::Async::TaskSet;
using TernTest::ImmediateTask;
using TernTest::Log;
using TernTest::recordInto;

// A queue or a set, seen through what both offer.
struct Container {
    const char* name;
    std::function<std::unique_ptr<Task>()> make;
    std::function<void(Task&, std::unique_ptr<Task>)> add;
};

const std::vector<Container>& containers() {
    static const std::vector<Container> all = {
        {"queue", [] { return std::make_unique<TaskQueue>(); },
         [](Task& container, std::unique_ptr<Task> task) {
             static_cast<TaskQueue&>(container).addTask(std::move(task));
         }},
        {"set", [] { return std::make_unique<TaskSet>(); },
         [](Task& container, std::unique_ptr<Task> task) {
             static_cast<TaskSet&>(container).addTask(std::move(task));
         }},
    };
    return all;
}

// The own handler destroys its container, and so the sub-task that holds the handler, while the
// handler still runs; what it captured must stay valid until it returns.
TEST(TaskLifetimeTest, AnOwnHandlerMayDestroyItsContainerAndGoOnUsingItsCaptures) {
    // Long enough to live on the heap, so that reading it after a free is caught.
    const std::string note = "the handler's own capture, still readable after the reset";
    // A queue takes a synchronous sub-task's result after its continuation has returned, so the
    // sub-task goes with the queue; a set takes it inside the continuation, so the sub-task goes
    // when that returns.
    const std::vector<Log> expectedLogs = {{"a", "~a", "boom: " + note},
                                           {"a", "boom: " + note, "~a"}};
    for (std::size_t i = 0; i < containers().size(); ++i) {
        const Container& kind = containers()[i];
        SCOPED_TRACE(kind.name);
        Log log;
        std::unique_ptr<Task> container = kind.make();
        kind.add(*container, std::make_unique<ImmediateTask>(
                                 log, "a", "boom", [&log, &container, note](Tern::ErrorPtr error) {
                                     container.reset();
                                     log.push_back(error->message() + ": " + note);
                                 }));
        container->run(recordInto(log, "container"));
        EXPECT_EQ(container, nullptr);
        EXPECT_EQ(log, expectedLogs[i]);
    }
}

// Work that hands its continuation to someone else, as a network request would.
class HandOverTask : public Task {
  public:
    explicit HandOverTask(Completion& slot) : slot_(slot) {}

  protected:
    void work(Completion handler) override { slot_ = std::move(handler); }

  private:
    Completion& slot_;
};

TEST(TaskLifetimeTest, AContinuationArrivingAfterItsTaskWasDestroyedIsIgnored) {
    struct Case {
        const char* name;
        // Runs a HandOverTask, which fills the slot, and destroys it with its owner; the owner's
        // handler writes to the log.
        std::function<void(Completion& slot, Log& log)> runAndDestroy;
    };
    std::vector<Case> cases = {
        {"task on its own",
         [](Completion& slot, Log& log) {
             auto task = std::make_unique<HandOverTask>(slot);
             task->run(recordInto(log, "task"));
         }},
    };
    for (const Container& kind : containers()) {
        cases.push_back({kind.name, [&kind](Completion& slot, Log& log) {
                             std::unique_ptr<Task> container = kind.make();
                             kind.add(*container, std::make_unique<HandOverTask>(slot));
                             container->run(recordInto(log, "container"));
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Completion slot;
        Log log;
        c.runAndDestroy(slot, log);
        ASSERT_TRUE(slot);
        testing::internal::CaptureStderr();
        slot(Tern::makeError("late reply"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "A task completed after it was destroyed; ignoring the result\n");
        EXPECT_EQ(log, Log{});
    }
}

}  // namespace
