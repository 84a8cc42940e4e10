/*
 * Tests MainRunQueue with FakePoster as its poster. Posted blocks pile up in a deque until the
 * test thread calls runPosted, and the thread that built the poster counts as the main thread. The
 * fixture registers the poster before each test and clears it after. The tests cover lookup by
 * name, runSync run inline or posted from another thread, the lifetime of posted blocks, exception
 * reports, and the abort when no poster is registered.
 */
#include "tern/async/MainRunQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using Tern::Async::MainRunQueue;
using Tern::Async::RunQueue;

// Stands in for the application's run loop: blocks wait until the test's thread runs them.
class FakePoster : public MainRunQueue::Poster {
  public:
    void post(RunQueue::Block block) override {
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
        }
        // The notify comes after the lock is released and wakes a thread blocked in waitForPost.
        posted_.notify_one();
    }

    bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }

    // Runs what has been posted so far; returns how many blocks ran.
    int runPosted() {
        std::deque<RunQueue::Block> blocks;
        {
            std::lock_guard lock(mutex_);
            // The swap lets blocks run outside the lock; a block that posts again lands in blocks_
            // for the next call.
            blocks.swap(blocks_);
        }
        for (RunQueue::Block& block : blocks) {
            block();
        }
        return static_cast<int>(blocks.size());
    }

    void waitForPost() {
        std::unique_lock lock(mutex_);
        // The predicate also covers a post that happened before the wait began, and spurious
        // wakeups.
        posted_.wait(lock, [&] { return !blocks_.empty(); });
    }

  private:
    // Set when the poster is built; the fixture builds it on the test thread, which therefore
    // counts as main.
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<RunQueue::Block> blocks_;
};

class MainRunQueueTest : public testing::Test {
  protected:
    void SetUp() override { MainRunQueue::setPoster(poster_); }
    void TearDown() override { MainRunQueue::setPoster(nullptr); }

    std::shared_ptr<FakePoster> poster_ = std::make_shared<FakePoster>();
};

TEST_F(MainRunQueueTest, TheMainQueueNameGivesTheApplicationsMainQueue) {
    std::unique_ptr<RunQueue> queue = RunQueue::named("dispatch_get_main_queue");
    ASSERT_NE(dynamic_cast<MainRunQueue*>(queue.get()), nullptr);
    int runs = 0;
    queue->runAsync([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(poster_->runPosted(), 1);
    EXPECT_EQ(runs, 1);
    // True because the test thread is the poster's main thread.
    EXPECT_TRUE(queue->isCurrent());
}

TEST_F(MainRunQueueTest, RunSyncOnTheMainThreadRunsAtOnceAndFromElsewhereWaitsForTheLoop) {
    MainRunQueue queue;
    int runs = 0;
    queue.runSync([&] { ++runs; });
    EXPECT_EQ(runs, 1);

    bool ranOnMain = false;
    // From another thread, runSync posts the block and blocks until the test thread runs it, so
    // ranOnMain shows it ran on the main thread.
    std::thread other([&] { queue.runSync([&] { ranOnMain = queue.isCurrent(); }); });
    // Without this wait, runPosted could run before the post arrives and return 0.
    poster_->waitForPost();
    EXPECT_EQ(poster_->runPosted(), 1);
    other.join();
    EXPECT_TRUE(ranOnMain);
}

// The block posted before the queue was destroyed still runs once, through the poster that
// outlives both the queue and its registration.
TEST_F(MainRunQueueTest, DestroyingAQueueLeavesTheMainLoopAndItsPostedBlocksAlone) {
    std::weak_ptr<FakePoster> poster = poster_;
    int runs = 0;
    {
        MainRunQueue queue;
        queue.runAsync([&] { ++runs; });
    }
    MainRunQueue::setPoster(nullptr);
    std::shared_ptr<FakePoster> stillThere = poster.lock();
    ASSERT_NE(stillThere, nullptr);
    poster_.reset();
    EXPECT_EQ(stillThere->runPosted(), 1);
    EXPECT_EQ(runs, 1);
}

TEST_F(MainRunQueueTest, AnExceptionOfARunAsyncBlockIsReportedAndTheLoopGoesOn) {
    MainRunQueue queue;
    int runs = 0;
    queue.runAsync([] { throw std::runtime_error("boom"); });
    queue.runAsync([&] { ++runs; });
    // Capture starts just before the blocks run, because the report is written when the throwing
    // block runs.
    testing::internal::CaptureStderr();
    EXPECT_EQ(poster_->runPosted(), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Uncaught exception in a block on run queue 'dispatch_get_main_queue': Unexpected "
              "exception: boom\n");
    EXPECT_EQ(runs, 1);
}

// A plain TEST with no fixture, so no poster is registered.
TEST(MainRunQueueDeathTest, CreatingTheMainQueueBeforeThePosterIsRegisteredAborts) {
    EXPECT_DEATH(MainRunQueue(), "register its main-queue poster first");
}

}  // namespace
