// ManualRunLoop: the run loop of tests and headless runs, on a virtual clock. Nothing happens on
// its own: time stands still until the test calls advance(), and posted blocks and timers run only
// inside advance() and runPending(), on the thread that calls them (the test's main thread).
//
// Exact semantics, which tests of the whole application rely on:
// - Virtual time is kept in whole nanoseconds. Every interval, step and date is rounded to the
//   nearest nanosecond once, so steps add up exactly: three advance(0.1) reach a timer of 0.3,
//   advance(0.66) reaches the second firing of a 0.33-second timer.
// - Every posted block and every timer firing is an event with a due date: a posted block is due
//   when it is posted, a timer at its fire date.
// - advance(seconds) runs, one at a time, every event due at or before now + seconds, in order of
//   due date. Events due at the same date run in the order they were queued for it: a block when it
//   was posted, a timer when it was scheduled or, for a repeating timer, when its previous firing
//   re-armed it (just before that firing's block ran). Before running an event the clock moves to
//   its due date; it never moves back, so an event due in the past runs at the current date.
//   Events that blocks post or schedule while advancing run in the same call when they fall due
//   within the window. When nothing more is due in the window, the clock moves to now + seconds.
// - A repeating timer fires once per interval: a 0.33-second timer scheduled at date t fires at
//   t + 0.33, t + 0.66 and t + 0.99 during advance(1).
// - runPending() is advance(0): it runs what is due now, including what those blocks post for now
//   (a block that keeps posting itself makes it loop forever).
// - Dates and intervals beyond about 285 years from 1970 (or the sum of a date and an interval
//   beyond that) mean never: such a timer stays valid and never fires.
// - Tolerance is kept but ignored: a timer fires exactly at its fire date.
// - advance() and runPending() must not be called from inside an event (asserted), nor with a
//   negative step (asserted).
// - post() may be called from any thread; the block is due at the virtual date of the call.
// - Destroying the run loop invalidates its timers and releases the queued blocks unrun; Timer
//   objects may outlive the run loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/RunLoop.h"

namespace Quillbox {

class ManualRunLoop final : public RunLoop {
  public:
    // 2023-11-14 22:13:20 UTC: a realistic date, so that a date of 0 stands out as unset.
    static constexpr TimeInterval kDefaultStartDate = 1'700'000'000.0;

    explicit ManualRunLoop(TimeInterval startDate = kDefaultStartDate);
    ~ManualRunLoop() override;
    ManualRunLoop(const ManualRunLoop&) = delete;
    ManualRunLoop& operator=(const ManualRunLoop&) = delete;

    void post(Block block) override;
    std::unique_ptr<Timer> scheduleTimer(TimeInterval interval, bool repeats,
                                         Timer::Block block) override;
    std::unique_ptr<Timer> scheduleTimerAt(TimeInterval fireDate, TimeInterval interval,
                                           bool repeats, Timer::Block block) override;
    const Clock& clock() const override;

    // Moves virtual time forward by `seconds`, running what falls due (see above).
    void advance(TimeInterval seconds);
    // Runs what is due now: advance(0).
    void runPending();

    // The number of queued events: posted blocks not yet run and valid timers.
    std::size_t pendingCount() const;
    // The due date of the next queued event, if any.
    std::optional<TimeInterval> nextDueDate() const;

  private:
    struct Core;
    struct TimerState;
    class VirtualClock;
    class ManualTimer;

    std::unique_ptr<Timer> schedule(std::int64_t firstDue, TimeInterval interval, bool repeats,
                                    Timer::Block block);
    bool runNextEventDueBy(std::int64_t end);

    std::shared_ptr<Core> core_;
    std::unique_ptr<VirtualClock> clock_;
};

}  // namespace Quillbox
