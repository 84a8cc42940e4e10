/*
 * Tests a run loop whose clock moves only when the test advances it, so timers and posted blocks
 * can be checked at exact times. post queues a block and scheduleTimer and scheduleTimerAt queue
 * timers. runPending and advance run what is due in order of due date, with ties in the order they
 * were queued. The fixture logs each event with the elapsed time it ran at. The tests cover
 * ordering, repeating timers keeping their phase, timers invalidated or destroyed even from their
 * own block, interval limits, distant dates, posting from another thread and misuse.
 */
#include "platform/memory/ManualRunLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Quillbox {
namespace {

using ::testing::ElementsAre;

class ManualRunLoopTest : public ::testing::Test {
  protected:
    // Seconds since the loop's start, rounded to microseconds, so that logs read as plain numbers.
    double elapsed() const {
        // The clock reports absolute dates starting at kDefaultStartDate, so subtracting it gives
        // seconds since the start; rounding to microseconds lets results such as 1.0 and 0.6
        // compare exactly.
        return std::round((loop.clock().now() - ManualRunLoop::kDefaultStartDate) * 1e6) / 1e6;
    }

    // A block that logs `name` with the time it ran at.
    RunLoop::Block logging(std::string name) {
        return [this, name] { log.push_back(name + "@" + std::to_string(elapsed()).substr(0, 5)); };
    }
    Timer::Block timerLogging(std::string name) {
        return [this, name](Timer&) {
            log.push_back(name + "@" + std::to_string(elapsed()).substr(0, 5));
        };
    }

    // Default-constructed, so its clock starts at kDefaultStartDate.
    ManualRunLoop loop;
    std::vector<std::string> log;
};

TEST_F(ManualRunLoopTest, ClockStartsAtTheGivenDateAndMovesOnlyWhenAdvanced) {
    ManualRunLoop other(1234.5);
    EXPECT_EQ(other.clock().now(), 1234.5);
    // Running pending events does not move the clock.
    other.runPending();
    EXPECT_EQ(other.clock().now(), 1234.5);
    other.advance(0.25);
    EXPECT_EQ(other.clock().now(), 1234.75);
}

TEST_F(ManualRunLoopTest, PostedBlocksRunLaterInPostingOrderNeverInTheCallersStack) {
    loop.post(logging("a"));
    loop.post(logging("b"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(loop.pendingCount(), 2u);
    // runPending runs both queued blocks at the current time, 0.
    loop.runPending();
    EXPECT_THAT(log, ElementsAre("a@0.000", "b@0.000"));
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(ManualRunLoopTest, BlocksPostedFromABlockRunAfterItInTheSameRun) {
    loop.post([this] {
        log.push_back("outer start");
        loop.post([this] { log.push_back("inner"); });
        log.push_back("outer end");
    });
    loop.post([this] { log.push_back("second"); });
    loop.runPending();
    // A block posted while another runs goes to the back of the queue, after "second", yet still
    // runs within the same runPending call.
    EXPECT_THAT(log, ElementsAre("outer start", "outer end", "second", "inner"));
}

TEST_F(ManualRunLoopTest, EventsRunInDueOrderWithTiesInQueueingOrder) {
    auto late = loop.scheduleTimer(0.3, false, timerLogging("late"));
    auto early = loop.scheduleTimer(0.1, false, timerLogging("early"));
    auto tieFirst = loop.scheduleTimer(0.2, false, timerLogging("tie1"));
    auto tieSecond = loop.scheduleTimer(0.2, false, timerLogging("tie2"));
    loop.post(logging("posted"));
    // The posted block is due now and runs first. The timers follow by due date, tie1 before tie2
    // because it was scheduled first. The clock ends at the full second although the last event
    // ran at 0.3.
    loop.advance(1);
    EXPECT_THAT(
        log, ElementsAre("posted@0.000", "early@0.100", "tie1@0.200", "tie2@0.200", "late@0.300"));
    EXPECT_EQ(elapsed(), 1.0);
}

TEST_F(ManualRunLoopTest, AdvanceStopsAtTheEndOfItsWindow) {
    auto timer = loop.scheduleTimer(0.5, false, timerLogging("t"));
    loop.advance(0.4999);
    EXPECT_TRUE(log.empty());
    // The window's end counts as reached, so 0.4999 + 0.0001 hits the 0.5 due date and the timer
    // fires.
    loop.advance(0.0001);
    EXPECT_THAT(log, ElementsAre("t@0.500"));
}

TEST_F(ManualRunLoopTest, RepeatedSmallStepsAddUpExactly) {
    auto timer = loop.scheduleTimer(0.3, false, timerLogging("t"));
    // 0.1 has no exact binary form, yet three steps must reach the 0.3 due date without firing
    // early or falling short.
    loop.advance(0.1);
    loop.advance(0.1);
    EXPECT_TRUE(log.empty());
    loop.advance(0.1);
    EXPECT_THAT(log, ElementsAre("t@0.300"));
}

TEST_F(ManualRunLoopTest, RepeatingTimerFiresOncePerIntervalAndKeepsItsPhase) {
    int fired = 0;
    // Firings fall at multiples of 0.33 from the scheduling point. After 1.98 seconds that is 0.33
    // through 1.98, six in all, and the next due date is 7 × 0.33 = 2.31.
    auto poll = loop.scheduleTimer(0.33, true, [&](Timer&) { ++fired; });
    loop.advance(1);
    EXPECT_EQ(fired, 3);  // +0.33, +0.66, +0.99
    loop.advance(0.32);   // now +1.32: the fourth firing is due exactly then
    EXPECT_EQ(fired, 4);
    loop.advance(0.66);
    EXPECT_EQ(fired, 6);
    EXPECT_TRUE(poll->isValid());
    EXPECT_NEAR(poll->fireDate() - ManualRunLoop::kDefaultStartDate, 2.31, 1e-6);
}

TEST_F(ManualRunLoopTest, OneShotTimerFiresOnceAndIsInvalidFromTheMomentItFires) {
    bool validInside = true;
    int fired = 0;
    auto once = loop.scheduleTimer(0.2, false, [&](Timer& timer) {
        // Records validity during the call: a one-shot timer is already invalid when its block
        // runs.
        validInside = timer.isValid();
        ++fired;
    });
    EXPECT_TRUE(once->isValid());
    EXPECT_FALSE(once->repeats());
    loop.advance(5);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(validInside);
    EXPECT_FALSE(once->isValid());
    // After firing, fireDate still reports the date it fired at.
    EXPECT_NEAR(once->fireDate() - ManualRunLoop::kDefaultStartDate, 0.2, 1e-6);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(ManualRunLoopTest, RepeatingTimerSeesItsNextFireDateInsideItsBlock) {
    std::vector<double> seen;
    auto timer = loop.scheduleTimer(0.5, true, [&](Timer& t) {
        // Firing at 0.5 and 1.0, the block sees 1.0 and 1.5, so the next date is set before the
        // block runs.
        seen.push_back(t.fireDate() - ManualRunLoop::kDefaultStartDate);
    });
    loop.advance(1);
    EXPECT_THAT(seen, ElementsAre(1.0, 1.5));
}

TEST_F(ManualRunLoopTest, DestroyingATimerCancelsItAndReleasesItsBlock) {
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> watch = target;
    // The block owns a copy of target and keeps it alive as long as the block is kept.
    auto timer = loop.scheduleTimer(0.1, true, [target](Timer&) { ++*target; });
    target.reset();
    EXPECT_FALSE(watch.expired());  // the block holds it while the timer lives
    loop.advance(0.25);
    // Within 0.25 seconds the 0.1 timer fires at 0.1 and 0.2, so the count is 2.
    EXPECT_EQ(*watch.lock(), 2);
    // Destroying the Timer object takes it out of the queue and drops its block at once.
    timer.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(loop.pendingCount(), 0u);
    loop.advance(1);  // nothing left to fire
}

TEST_F(ManualRunLoopTest, InvalidateStopsTheTimerAndReleasesItsBlock) {
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> watch = target;
    auto timer = loop.scheduleTimer(0.1, true, [target](Timer&) { ++*target; });
    target.reset();
    loop.advance(0.1);
    // Invalidation releases the block immediately, not when the Timer object goes away.
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(watch.expired());
    timer->invalidate();  // again: nothing happens
    loop.advance(1);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(ManualRunLoopTest, TimerMayDestroyItselfInsideItsBlock) {
    // The owner drops the timer from the timer's own block, as a monitor that turns itself off.
    struct Owner {
        std::unique_ptr<Timer> timer;
        std::shared_ptr<int> captured = std::make_shared<int>(0);
    } owner;
    int fired = 0;
    owner.timer = loop.scheduleTimer(0.1, true, [&owner, &fired, kept = owner.captured](Timer&) {
        ++fired;
        // Destroying the timer inside its own block must leave the running block intact until it
        // returns.
        owner.timer.reset();
        // The captures are still alive here although the timer is gone.
        EXPECT_EQ(*kept, 0);
    });
    loop.advance(1);
    EXPECT_EQ(fired, 1);
    // Only the owner's own pointer remains, so the block and its copy were freed.
    EXPECT_EQ(owner.captured.use_count(), 1);  // the block is released
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(ManualRunLoopTest, TimerMayInvalidateItselfInsideItsBlock) {
    int fired = 0;
    auto timer = loop.scheduleTimer(0.1, true, [&](Timer& self) {
        if (++fired == 2) {
            // Invalidating from inside the block stops all firings after the second, at 0.2.
            self.invalidate();
        }
    });
    loop.advance(1);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(ManualRunLoopTest, OneShotTimerMayDestroyItselfInsideItsBlock) {
    std::unique_ptr<Timer> timer;
    int fired = 0;
    timer = loop.scheduleTimer(0.1, false, [&](Timer&) {
        ++fired;
        // A one-shot timer may also destroy its own object while its block runs.
        timer.reset();
    });
    loop.advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST_F(ManualRunLoopTest, EventsQueuedWhileAdvancingRunInTheSameWindow) {
    std::unique_ptr<Timer> reread;
    auto first = loop.scheduleTimer(0.2, false, [&](Timer&) {
        log.push_back("first@" + std::to_string(elapsed()).substr(0, 5));
        // Scheduled at 0.2 for 0.3 later, so it is due at 0.5, still inside the 0.6 window, and
        // runs in this advance.
        reread = loop.scheduleTimer(0.3, false, timerLogging("reread"));
        loop.post(logging("posted"));
    });
    loop.advance(0.6);
    EXPECT_THAT(log, ElementsAre("first@0.200", "posted@0.200", "reread@0.500"));
    // The clock still ends at the end of the window.
    EXPECT_EQ(elapsed(), 0.6);
}

TEST_F(ManualRunLoopTest, ABlockPostedByATimerRunsBeforeATimerDueLater) {
    // a logs nothing itself; it only posts a block while firing at 0.1.
    auto a = loop.scheduleTimer(0.1, false, [&](Timer&) { loop.post(logging("posted")); });
    auto b = loop.scheduleTimer(0.1, false, timerLogging("b"));
    auto c = loop.scheduleTimer(0.2, false, timerLogging("c"));
    loop.advance(0.2);
    // "b" was queued for 0.1 before the block was posted; "c" is due later.
    EXPECT_THAT(log, ElementsAre("b@0.100", "posted@0.100", "c@0.200"));
}

TEST_F(ManualRunLoopTest, ARepeatingTimerReArmedEarlierRunsBeforeOnesScheduledLaterForTheSameDate) {
    auto poll = loop.scheduleTimer(0.5, true, timerLogging("poll"));
    loop.advance(0.5);  // poll fired at 0.5 and was re-armed for 1.0
    // Scheduled at 0.5 for 1.0, after poll was re-armed for 1.0, so poll runs first at 1.0.
    auto delayed = loop.scheduleTimer(0.5, false, timerLogging("delayed"));
    loop.advance(0.5);
    EXPECT_THAT(log, ElementsAre("poll@0.500", "poll@1.000", "delayed@1.000"));
}

TEST_F(ManualRunLoopTest, TimerAtAFireDate) {
    const TimeInterval start = loop.clock().now();
    auto atDate = loop.scheduleTimerAt(start + 2, 0, false, timerLogging("date"));
    // A date in the past is due at once, so runPending fires it without any advance; interval 0
    // with no repeat fires once.
    auto past = loop.scheduleTimerAt(start - 10, 0, false, timerLogging("past"));
    EXPECT_DOUBLE_EQ(atDate->fireDate(), start + 2);
    loop.runPending();
    EXPECT_THAT(log, ElementsAre("past@0.000"));
    loop.advance(2);
    EXPECT_THAT(log, ElementsAre("past@0.000", "date@2.000"));
}

TEST_F(ManualRunLoopTest, RepeatingTimerWithAFireDateInThePastSkipsMissedFirings) {
    const TimeInterval start = loop.clock().now();
    auto timer = loop.scheduleTimerAt(start - 1.05, 0.5, true, timerLogging("t"));
    // The window ends at 0.5: after the 0.45 firing the next would be 0.95, outside it.
    loop.advance(0.5);
    // Due at -1.05: fires once now, then at -1.05 + 3 × 0.5 = 0.45, never at -0.55 or -0.05.
    EXPECT_THAT(log, ElementsAre("t@0.000", "t@0.450"));
}

TEST_F(ManualRunLoopTest, DistantFutureMeansNever) {
    auto atDate = loop.scheduleTimerAt(1e300, 0, false, timerLogging("date"));
    auto repeating = loop.scheduleTimer(1e300, true, timerLogging("repeating"));
    auto late = loop.scheduleTimer(9e9, false, timerLogging("late"));  // beyond the end by a sum
    loop.advance(3600);
    loop.advance(1e300);  // as far as time goes: nothing overflows, nothing fires
    // Even an advance of 1e300 fires none of the three timers and leaves both named timers valid.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(atDate->isValid());
    EXPECT_TRUE(repeating->isValid());
    // The 1e300 date is still reported as lying in the far future.
    EXPECT_GT(atDate->fireDate(), 9e9);
    // Time still moves on: what is posted now runs.
    loop.post(logging("posted"));
    // The loop still runs blocks posted at its current time.
    loop.runPending();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ManualRunLoopTest, NotANumberIntervalIsTakenAsZero) {
    int fired = 0;
    // A NaN interval becomes 0 for the one-shot timer and kMinimumRepeatInterval for the repeating
    // one.
    auto once = loop.scheduleTimer(std::nan(""), false, [&](Timer&) { ++fired; });
    auto repeating = loop.scheduleTimer(std::nan(""), true, [&](Timer&) { ++fired; });
    EXPECT_EQ(once->interval(), 0);
    EXPECT_EQ(repeating->interval(), Timer::kMinimumRepeatInterval);
    loop.advance(0.0002);
    // One firing of the one-shot timer, which is due at once, and two of the repeating one at
    // 0.0001 and 0.0002, the minimum implied by the next test's 10 firings per 0.001 seconds.
    EXPECT_EQ(fired, 3);
}

TEST_F(ManualRunLoopTest, IntervalsBelowTheMinimumAreRaisedForRepeatingTimers) {
    int fired = 0;
    auto timer = loop.scheduleTimer(0, true, [&](Timer&) { ++fired; });
    EXPECT_EQ(timer->interval(), Timer::kMinimumRepeatInterval);
    loop.advance(0.001);
    // Interval 0 is raised to the minimum: 10 firings in 0.001 seconds means one every 0.0001.
    EXPECT_EQ(fired, 10);

    int onceFired = 0;
    // A negative one-shot interval is due at once: it fires on the next runPending without the
    // clock moving.
    auto once = loop.scheduleTimer(-1, false, [&](Timer&) { ++onceFired; });
    EXPECT_EQ(onceFired, 0);  // never in the caller's stack
    loop.runPending();
    EXPECT_EQ(onceFired, 1);
}

TEST_F(ManualRunLoopTest, ToleranceIsKeptButTimersFireExactlyOnTime) {
    auto timer = loop.scheduleTimer(0.33, true, timerLogging("poll"));
    EXPECT_EQ(timer->tolerance(), 0);
    // The tolerance is stored and returned but does not shift firing; the timer still fires at
    // exactly 0.33.
    timer->setTolerance(0.165);
    EXPECT_EQ(timer->tolerance(), 0.165);
    EXPECT_EQ(timer->interval(), 0.33);
    loop.advance(0.33);
    EXPECT_THAT(log, ElementsAre("poll@0.330"));
    EXPECT_EQ(timer->tolerance(), 0.165);
    timer->setTolerance(-1);
    // A negative tolerance is stored as 0.
    EXPECT_EQ(timer->tolerance(), 0);
}

TEST_F(ManualRunLoopTest, NextDueDateAndPendingCountFollowTheQueue) {
    // An empty queue has no due date.
    EXPECT_EQ(loop.nextDueDate(), std::nullopt);
    auto timer = loop.scheduleTimer(0.4, false, timerLogging("t"));
    EXPECT_NEAR(*loop.nextDueDate(), ManualRunLoop::kDefaultStartDate + 0.4, 1e-6);
    loop.post(logging("p"));
    // A posted block is due now, earlier than the timer, so the next due date becomes the start
    // date and both events count as pending.
    EXPECT_EQ(*loop.nextDueDate(), ManualRunLoop::kDefaultStartDate);
    EXPECT_EQ(loop.pendingCount(), 2u);
}

TEST_F(ManualRunLoopTest, TimersOutliveTheirRunLoopAsInvalid) {
    auto other = std::make_unique<ManualRunLoop>();
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> watch = target;
    auto timer = other->scheduleTimer(1, true, [target](Timer&) {});
    target.reset();
    other->post([] {});
    // Destroying the loop invalidates the timer and frees its block while the Timer object lives
    // on; invalidating and destroying that object afterwards must still be allowed.
    other.reset();
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(watch.expired());
    timer->invalidate();
    timer.reset();
}

TEST_F(ManualRunLoopTest, PostFromAnotherThreadRunsOnTheNextRun) {
    loop.advance(1);
    // post may be called from another thread. join makes sure the block is queued before the
    // checks, and it still waits for runPending.
    std::thread worker([this] { loop.post([this] { log.push_back("from worker"); }); });
    worker.join();
    EXPECT_TRUE(log.empty());
    loop.runPending();
    EXPECT_THAT(log, ElementsAre("from worker"));
}

using ManualRunLoopDeathTest = ManualRunLoopTest;

// Named with the DeathTest suffix so gtest runs these before other tests. Both messages name
// advance, so runPending called from inside a running block fails the same running check that
// advance makes, and a negative step fails its seconds >= 0 check.
TEST_F(ManualRunLoopDeathTest, AdvancingFromInsideAnEventOrBackwardsIsAProgrammingError) {
    loop.post([this] { loop.runPending(); });
    EXPECT_DEATH(loop.runPending(),
                 "\\(!core_->running\\), function advance, file Platform/Memory/ManualRunLoop");
    EXPECT_DEATH(loop.advance(-1),
                 "\\(seconds >= 0\\), function advance, file Platform/Memory/ManualRunLoop");
}

}  // namespace
}  // namespace Quillbox
