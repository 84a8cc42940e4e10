/*
 * Checks that RunLoopMainQueuePoster carries the main run queue's blocks onto a ManualRunLoop. The
 * fixture installs a poster on MainRunQueue before each test, so the queue named
 * "dispatch_get_main_queue" posts to this test's loop. Blocks then run only when runPending is
 * called, in the order they were posted. isMainThread is true only on the thread that built the
 * poster.
 */
#include "platform/RunLoopMainQueuePoster.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/memory/ManualRunLoop.h"
#include "tern/async/RunQueue.h"

namespace Quillbox {
namespace {

class RunLoopMainQueuePosterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Tern::Async::MainRunQueue::setPoster(std::make_shared<RunLoopMainQueuePoster>(runLoop));
    }
    // The poster is process-wide, so it is cleared here to keep it from referring to this
    // fixture's runLoop in later tests.
    void TearDown() override { Tern::Async::MainRunQueue::setPoster(nullptr); }

    ManualRunLoop runLoop;
};

TEST_F(RunLoopMainQueuePosterTest, MainQueueBlocksRunOnTheRunLoopInOrder) {
    auto queue = Tern::Async::RunQueue::named("dispatch_get_main_queue");
    std::vector<int> ran;
    queue->runAsync([&] { ran.push_back(1); });
    queue->runAsync([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty()) << "runAsync must not run inside the caller's stack";
    runLoop.runPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(RunLoopMainQueuePosterTest, OnlyTheConstructingThreadIsTheMainThread) {
    RunLoopMainQueuePoster poster(runLoop);
    EXPECT_TRUE(poster.isMainThread());
    bool otherThreadIsMain = true;
    std::thread([&] { otherThreadIsMain = poster.isMainThread(); }).join();
    EXPECT_FALSE(otherThreadIsMain);
}

}  // namespace
}  // namespace Quillbox
