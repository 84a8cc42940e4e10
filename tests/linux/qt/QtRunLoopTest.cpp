/*
 * Checks QtRunLoop against a real QCoreApplication and the system clock: one-shot timers under
 * several tolerances, a repeating timer that destroys itself from its own block, and blocks posted
 * from two threads. Each test drives Qt's event loop through runUntil, which stops when its
 * condition holds or when the deadline passes. A broken loop therefore shows up as failed
 * expectations instead of a hung test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <thread>

#include "linux/qt/QtRunLoop.h"
#include "platform/SystemClock.h"

namespace Quillbox {
namespace {

using ::testing::ElementsAre;

class QtRunLoopTest : public ::testing::Test {
  protected:
    // Runs Qt's loop until `done` or the safety deadline.
    void runUntil(const std::function<bool()>& done) {
        // The deadline is read from the same clock the timers are scheduled on, so it is in the
        // same units as the intervals below.
        const TimeInterval deadline = clock.now() + 10;
        while (!done() && clock.now() < deadline) {
            // WaitForMoreEvents blocks for at most 10 ms when nothing is pending, so the loop
            // neither spins nor overshoots the condition check by more than that.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
    }

    // Members are built in declaration order, so argc and argv exist before the application that
    // is given them and outlive it; name is a writable array because argv must be char*.
    int argc = 1;
    char name[16] = "tests_linux";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
    SystemClock clock;
    // Declared last, so it is built after the application and the clock it is given, and destroyed
    // before both.
    QtRunLoop runLoop{clock};
};

TEST_F(QtRunLoopTest, TimersNeverFireBeforeTheirDateWhateverTheirTolerance) {
    struct Case {
        TimeInterval interval;
        TimeInterval tolerance;
    };
    // A tolerance ten times the interval (0.05 with 0.5) and an interval under two milliseconds
    // (0.0013) are the cases most likely to let a coarse timer fire early.
    for (const Case c : {Case{0.05, 0}, Case{0.05, 0.5}, Case{0.2, 0.1}, Case{0.0013, 0}}) {
        const TimeInterval scheduled = clock.now();
        TimeInterval firedAt = 0;
        auto timer = runLoop.scheduleTimer(c.interval, false, [&](Timer& t) {
            firedAt = clock.now();
            EXPECT_FALSE(t.isValid()) << "a one-shot timer is invalid once it fires";
        });
        // The tolerance is set after scheduling but before the loop runs, so it must still govern
        // the pending timer.
        timer->setTolerance(c.tolerance);
        // If the timer never fires, firedAt stays 0 and the expectations below fail once the
        // deadline passes.
        runUntil([&] { return firedAt != 0; });
        EXPECT_GE(firedAt, scheduled + c.interval) << c.interval << " / " << c.tolerance;
        EXPECT_GE(firedAt, timer->fireDate());
    }
}

TEST_F(QtRunLoopTest, RepeatingTimersRearmBeforeTheirBlockAndCanBeDestroyedInIt) {
    std::unique_ptr<Timer> timer;
    std::vector<TimeInterval> fireDates;
    const TimeInterval first = clock.now() + 0.02;
    // First firing at `first`, then every 0.02 after it.
    timer = runLoop.scheduleTimerAt(first, 0.02, true, [&](Timer& t) {
        fireDates.push_back(t.fireDate());
        const TimeInterval now = clock.now();
        EXPECT_GE(now, t.fireDate() - 0.02) << "never early";
        // Inside the block the date has already moved past now, so dates that were missed during a
        // slow run are skipped rather than fired in a burst.
        EXPECT_GT(t.fireDate(), now) << "the next date lies ahead; missed ones are skipped";
        if (fireDates.size() == 3) {
            // Destroys the timer while its own block is running; runUntil ends because timer
            // becomes null.
            timer.reset();
        }
    });
    runUntil([&] { return timer == nullptr; });
    ASSERT_EQ(fireDates.size(), 3u);
    // The date seen during the first firing is at least first + 0.02, which proves the timer
    // re-armed before calling the block.
    EXPECT_GE(fireDates[0], first + 0.02) << "the next date is already set in the block";
    EXPECT_GT(fireDates[1], fireDates[0]);
}

TEST_F(QtRunLoopTest, PostedBlocksRunInOrderFromAnyThreadAndNeverInline) {
    std::vector<int> order;
    // Stays true until every post has returned, so block 3 seeing false shows that post never runs
    // its block on the spot.
    bool inside = true;
    runLoop.post([&] { order.push_back(1); });
    // The second thread is joined before the third post, so the order 1, 2, 3 is the order in
    // which post was called.
    std::thread([&] { runLoop.post([&] { order.push_back(2); }); }).join();
    runLoop.post([&] {
        order.push_back(3);
        EXPECT_FALSE(inside);
    });
    inside = false;
    runUntil([&] { return order.size() == 3; });
    EXPECT_THAT(order, ElementsAre(1, 2, 3));

    bool ran = false;
    {
        QtRunLoop shortLived(clock);
        // shortLived is destroyed at the closing brace, before any event is processed.
        shortLived.post([&] { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran) << "a block still queued when its run loop goes is dropped";
}

}  // namespace
}  // namespace Quillbox
