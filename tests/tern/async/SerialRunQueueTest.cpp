/*
 * Tests SerialRunQueue. Blocks run one at a time, in order, on the queue's own thread. runSync
 * from that thread runs inline. An exception from runSync reaches the caller, while one from
 * runAsync goes to stderr. Destruction drains the blocks still queued, and a block can destroy its
 * own queue. The last test checks that RunQueue::named gives a serial queue for other names.
 */
#include "tern/async/SerialRunQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tern/Error.h"

namespace {

using Tern::Async::RunQueue;
using Tern::Async::SerialRunQueue;

TEST(SerialRunQueueTest, RunsBlocksInOrderOnItsOwnThread) {
    SerialRunQueue queue("test.order");
    std::vector<int> order;
    bool allOnQueue = true;
    for (int i = 0; i < 1000; ++i) {
        queue.runAsync([&, i] {
            // order and allOnQueue are touched only on the queue thread; the runSync below waits
            // for all earlier blocks before copying them.
            allOnQueue = allOnQueue && queue.isCurrent();
            order.push_back(i);
        });
    }
    EXPECT_FALSE(queue.isCurrent());
    std::vector<int> seen;
    queue.runSync([&] { seen = order; });
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(seen[i], i);
    }
    EXPECT_TRUE(allOnQueue);
}

TEST(SerialRunQueueTest, RunSyncFromTheQueuesOwnThreadRunsTheBlockAtOnce) {
    SerialRunQueue queue("test.inline");
    std::vector<std::string> log;
    queue.runSync([&] {
        log.push_back("outer");
        // Runs inline; if it queued behind the outer block it would wait forever, so the log order
        // proves inline execution.
        queue.runSync([&] { log.push_back("inner"); });
        log.push_back("outer again");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "outer again"}));
}

TEST(SerialRunQueueTest, AnExceptionOfARunSyncBlockReachesTheCaller) {
    SerialRunQueue queue("test.sync-throw");
    try {
        // The rethrown Tern::Error keeps its message and code.
        queue.runSync([] { throw Tern::Error("not here", Tern::Error::PathNotFound); });
        FAIL() << "runSync did not rethrow";
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.message(), "not here");
        EXPECT_EQ(error.code(), Tern::Error::PathNotFound);
    }
}

TEST(SerialRunQueueTest, AnExceptionOfARunAsyncBlockIsReportedAndTheQueueGoesOn) {
    SerialRunQueue queue("test.async-throw");
    // Capture starts before runAsync, because the block may run on the queue thread at once.
    testing::internal::CaptureStderr();
    queue.runAsync([] { throw std::runtime_error("boom"); });
    bool ranAfter = false;
    // runSync acts as a barrier: once it returns, the throwing block has run and its report has
    // been written.
    queue.runSync([&] { ranAfter = true; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Uncaught exception in a block on run queue 'test.async-throw': Unexpected "
              "exception: boom\n");
    EXPECT_TRUE(ranAfter);
}

TEST(SerialRunQueueTest, DestructionRunsTheBlocksStillQueued) {
    std::vector<int> ran;
    {
        SerialRunQueue queue("test.drain");
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        // The first block holds the queue thread until the gate opens, so the three blocks behind
        // it may still be queued when the scope ends and the destructor must run them.
        queue.runAsync([opened] { opened.wait(); });
        for (int i = 0; i < 3; ++i) {
            queue.runAsync([&ran, i] { ran.push_back(i); });
        }
        gate.set_value();
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(SerialRunQueueTest, ABlockMayDestroyItsOwnQueue) {
    auto queue = std::make_unique<SerialRunQueue>("test.self-end");
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::promise<void> lastRan;
    std::future<void> finished = lastRan.get_future();
    // The gate keeps all three blocks queued before any of them runs.
    queue->runAsync([opened] { opened.wait(); });
    // The block destroys the queue from its own thread, and the block after it must still run,
    // which the 10-second wait checks without hanging.
    queue->runAsync([&queue] { queue.reset(); });
    queue->runAsync([&lastRan] { lastRan.set_value(); });
    gate.set_value();
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(RunQueueTest, AnyOtherNameGivesANewSerialQueue) {
    // "sync" is not the main-queue name, so a new serial queue carrying that name comes back.
    std::unique_ptr<RunQueue> queue = RunQueue::named("sync");
    auto* serial = dynamic_cast<SerialRunQueue*>(queue.get());
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->name(), "sync");
}

}  // namespace
