/*
 * Tests a monitor that polls a pasteboard on a repeating run-loop timer and calls back on each
 * tick with whether a new change was seen since the last tick. Writes made through monitor.write()
 * are hidden from those reports while outside writes are not, and the monitor can be suspended for
 * a duration, switched off, given a new interval or made to tick only when asked. The fixture
 * starts monitoring an already-filled pasteboard in its constructor and records each tick's flag
 * in ticks; tick() moves the manual run loop by one interval and returns that single tick's
 * report. The on-demand test builds its own run loop and monitor for each case to compare tick
 * times.
 */
#include "app/capture/PasteboardMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/MemoryPasteboard.h"

namespace Quillbox {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Poll interval in seconds; the tests expect the timer's tolerance to be half of it.
constexpr TimeInterval kInterval = 0.33;

PasteboardItem textItem(const std::string& text) {
    PasteboardItem item;
    item.setData("public.utf8-plain-text", byteArrayFromString(text));
    return item;
}

class PasteboardMonitorTest : public ::testing::Test {
  public:
    // The pasteboard is filled before monitoring starts, so its content counts as already seen and
    // is never reported.
    PasteboardMonitorTest() {
        pasteboard.writeItems({textItem("before")});
        monitor.monitorPasteboard(pasteboard, kInterval,
                                  [this](Pasteboard&, bool changed) { ticks.push_back(changed); });
    }

    void outsideWrite() { pasteboard.writeItems({textItem("outside")}); }
    // Routes the write through the monitor so the change it makes is known as the monitor's own;
    // returns whether the pasteboard accepted the write.
    bool ownWrite() {
        return monitor.write([&] { return pasteboard.writeItems({textItem("own")}); });
    }
    // The reports of the next tick.
    bool tick() {
        // Clears first so only this interval's tick is checked; if no tick fell, the expectation
        // fails and false is returned.
        ticks.clear();
        runLoop.advance(kInterval);
        EXPECT_EQ(ticks.size(), 1u);
        return !ticks.empty() && ticks.back();
    }

    ManualRunLoop runLoop;
    MemoryPasteboard pasteboard{"general"};
    PasteboardMonitor monitor{runLoop};
    std::vector<bool> ticks;
};

TEST_F(PasteboardMonitorTest, ReportsEachTickAndNewChangesOnce) {
    runLoop.advance(kInterval * 2);
    EXPECT_THAT(ticks, ElementsAre(false, false)) << "content there at the start is not new";
    outsideWrite();
    EXPECT_TRUE(tick());
    EXPECT_FALSE(tick());
    outsideWrite();
    outsideWrite();
    // The change count moved twice, yet a tick reports only whether anything changed since the
    // previous tick.
    EXPECT_TRUE(tick()) << "two writes between ticks are one change";
    EXPECT_FALSE(tick());
    ASSERT_NE(monitor.pollTimer(), nullptr);
    EXPECT_DOUBLE_EQ(monitor.pollTimer()->tolerance(), kInterval / 2);
}

// Our own writes: each row is what happens between two ticks, and whether the tick reports it.
TEST_F(PasteboardMonitorTest, HidesExactlyTheChangesOfOwnWrites) {
    using Fault = MemoryPasteboard::WriteFault;
    // Rows run one after another on the same fixture, and the quiet second tick of each row shows
    // nothing was left pending. They expect an own write to hide an outside change made earlier in
    // the same interval, a refused own write to hide nothing, and a write that only emptied the
    // pasteboard to stay hidden although it returns false.
    const struct {
        const char* name;
        std::function<void(PasteboardMonitorTest&)> steps;
        bool reported;
    } cases[] = {
        {"own write", [](auto& t) { EXPECT_TRUE(t.ownWrite()); }, false},
        {"own write, then an outside write",
         [](auto& t) {
             t.ownWrite();
             t.outsideWrite();
         },
         true},
        {"outside write replaced by an own write",
         [](auto& t) {
             t.outsideWrite();
             t.ownWrite();
         },
         false},
        {"refused own write after an outside write",
         [](auto& t) {
             t.outsideWrite();
             t.pasteboard.setWriteFault(Fault::Refused);
             EXPECT_FALSE(t.ownWrite());
             t.pasteboard.setWriteFault(Fault::None);
         },
         true},
        {"refused own write, then an outside write",
         [](auto& t) {
             t.pasteboard.setWriteFault(Fault::Refused);
             EXPECT_FALSE(t.ownWrite());
             t.pasteboard.setWriteFault(Fault::None);
             t.outsideWrite();
         },
         true},
        {"own write that only emptied the pasteboard",
         [](auto& t) {
             t.pasteboard.setWriteFault(Fault::ClearedOnly);
             EXPECT_FALSE(t.ownWrite());
             t.pasteboard.setWriteFault(Fault::None);
         },
         false},
        {"own write that only emptied the pasteboard, then an outside write",
         [](auto& t) {
             t.pasteboard.setWriteFault(Fault::ClearedOnly);
             t.ownWrite();
             t.pasteboard.setWriteFault(Fault::None);
             t.outsideWrite();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.steps(*this);
        EXPECT_EQ(tick(), c.reported);
        EXPECT_FALSE(tick());
    }
}

TEST_F(PasteboardMonitorTest, SuspensionHidesChangesMadeDuringIt) {
    // Changes are ignored for 1 s from now; ticks at 0.33, 0.66 and 0.99 s all report false.
    monitor.ignoreAllChangesWithinDuration(1.0);
    outsideWrite();
    runLoop.advance(0.99);
    EXPECT_THAT(ticks, ElementsAreArray(std::vector<bool>(3, false)));
    EXPECT_FALSE(monitor.detectsNewChange());
    // At 1.01 s the suspension is over, but the next tick, at 1.32 s, still does not report the
    // write made during it.
    runLoop.advance(0.02);
    EXPECT_FALSE(tick()) << "a change made while suspended is never reported";
    outsideWrite();
    EXPECT_TRUE(tick());
}

TEST_F(PasteboardMonitorTest, IntervalAndSwitchingOff) {
    const Timer* timer = monitor.pollTimer();
    // Setting the interval it already has keeps the same timer object.
    monitor.setPollInterval(kInterval);
    EXPECT_EQ(monitor.pollTimer(), timer) << "the same interval does not restart the timer";
    // A new interval replaces the timer, again with tolerance half the interval.
    monitor.setPollInterval(1.0);
    ASSERT_NE(monitor.pollTimer(), nullptr);
    EXPECT_DOUBLE_EQ(monitor.pollTimer()->interval(), 1.0);
    EXPECT_DOUBLE_EQ(monitor.pollTimer()->tolerance(), 0.5);

    // While off no ticks fall at all, and the outside write stays unreported.
    monitor.setOn(false);
    ticks.clear();
    outsideWrite();
    runLoop.advance(2);
    EXPECT_TRUE(ticks.empty());
    monitor.setOn(true);
    // After switching back on, the first tick one second later reports the write made while off.
    runLoop.advance(1);
    EXPECT_THAT(ticks, ElementsAre(true)) << "a change made while off is reported when back on";
}

// Ticks on demand, over ten intervals from the start of monitoring: each row says when something
// asks for a tick and when ticks fall (both in intervals since the start).
TEST(PasteboardMonitorOnDemandTest, TicksFallOnTheScheduleOnlyWhenWanted) {
    // The rows show a request being served at the next scheduled time rather than at once (3.5
    // gives 4), two requests before one tick giving one tick, a request before the first tick
    // being absorbed by it, and a tick that asks again getting the following slot.
    const struct {
        const char* name;
        // Times, in intervals since the start, at which the test calls tickSoon from outside a
        // tick.
        std::vector<double> wantedAt;
        // Ticks whose callback asks for another.
        std::vector<double> wantedDuringTicksAt;
        // When set, on-demand mode is switched off at that time, so regular ticks resume from the
        // next slot.
        std::optional<double> alwaysFrom;
        std::vector<double> ticksAt;
    } cases[] = {
        {"nothing wanted: the first tick only", {}, {}, {}, {1}},
        {"wanted between two times of the schedule", {3.5}, {}, {}, {1, 4}},
        {"wanted twice before one tick", {3.5, 3.75}, {}, {}, {1, 4}},
        {"wanted before the first tick", {0.5}, {}, {}, {1}},
        {"wanted again by a tick", {3.5}, {4}, {}, {1, 4, 5}},
        {"wanted at each of two ticks", {6.2}, {7, 8}, {}, {1, 7, 8, 9}},
        {"always from then on", {}, {}, 6.2, {1, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualRunLoop runLoop;
        MemoryPasteboard pasteboard{"general"};
        PasteboardMonitor monitor{runLoop};
        const TimeInterval start = runLoop.clock().now();
        // Converts elapsed clock time to intervals rounded to hundredths, so a tick at 1.32 s
        // reads as exactly 4 and compares equal to the table's values.
        const auto intervals = [&] {
            return std::round((runLoop.clock().now() - start) / kInterval * 100) / 100;
        };
        std::vector<double> ticksAt;
        monitor.monitorPasteboard(pasteboard, kInterval, [&](Pasteboard&, bool) {
            ticksAt.push_back(intervals());
            const auto& again = c.wantedDuringTicksAt;
            if (std::find(again.begin(), again.end(), ticksAt.back()) != again.end()) {
                monitor.tickSoon();
            }
        });
        // Turned on after monitoring starts, yet each case still expects the first tick at
        // interval 1.
        monitor.setTicksOnDemand(true);
        std::vector<std::pair<double, std::function<void()>>> steps;
        for (const double at : c.wantedAt) {
            steps.emplace_back(at, [&] { monitor.tickSoon(); });
        }
        if (c.alwaysFrom) {
            steps.emplace_back(*c.alwaysFrom, [&] { monitor.setTicksOnDemand(false); });
        }
        // A no-op step that carries the clock past the tenth interval so ticks due at 10 are
        // counted.
        steps.emplace_back(10.01, [] {});
        // Sorting by time lets requests and the mode switch be listed separately yet run in time
        // order.
        std::sort(steps.begin(), steps.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, step] : steps) {
            // Moves the clock to the step's time measured from the start, not from the previous
            // step.
            runLoop.advance(start + at * kInterval - runLoop.clock().now());
            step();
        }
        EXPECT_EQ(ticksAt, c.ticksAt);
        // Only the case that leaves on-demand mode keeps a timer; the others expect none armed
        // after the last tick.
        EXPECT_EQ(monitor.pollTimer() == nullptr, !c.alwaysFrom) << "an idle monitor arms nothing";
    }
}

TEST_F(PasteboardMonitorTest, OnDemandAChangeIsReportedByTheImmediatePollAndArmsNothing) {
    monitor.setTicksOnDemand(true);
    runLoop.advance(kInterval * 3);
    // In on-demand mode only the first tick falls within three intervals.
    EXPECT_THAT(ticks, ElementsAre(false));
    outsideWrite();
    // Polling directly reports the outside write at once and starts no timer.
    monitor.pollPasteboard();
    EXPECT_THAT(ticks, ElementsAre(false, true));
    EXPECT_EQ(monitor.pollTimer(), nullptr);
    EXPECT_TRUE(ownWrite());
    // A poll right after an own write reports no change.
    monitor.pollPasteboard();
    EXPECT_THAT(ticks, ElementsAre(false, true, false)) << "own writes stay hidden";
}

}  // namespace
}  // namespace Quillbox
