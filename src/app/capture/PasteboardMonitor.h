// PasteboardMonitor: polls a pasteboard's change count on a repeating run-loop timer and reports
// every tick to one callback, saying whether a change arrived that has not been reported yet. What
// is on the pasteboard when monitoring starts is never reported. The program's own writes go
// through write(), so that exactly the changes they made are never reported, and detection can be
// suspended for a while (ignoreAllChangesWithinDuration).
//
// Several changes between two ticks are reported once. The timer's tolerance is half the interval,
// so that the system can group the poll with other wake-ups.
//
// Ticks on demand: when the pasteboard announces its changes (its owner then calls
// pollPasteboard() at once on each) and whatever the ticks' callback reads announces its own
// (calling tickSoon()), a tick that finds nothing new is wasted. With setTicksOnDemand(true) the
// timer stops after each tick, and tickSoon() arms it again for the next time of its schedule,
// so ticks still fall where an always-running timer's would have, and an idle program sleeps.
//
// Lifetime: the pasteboard and the run loop must outlive the monitor; destroying the monitor stops
// its timers, so the callback is never called after that. Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/Timer.h"

namespace Quillbox {

class Pasteboard;
class RunLoop;

class PasteboardMonitor {
  public:
    using OnPolling = std::function<void(Pasteboard& pasteboard, bool changed)>;

    explicit PasteboardMonitor(RunLoop& runLoop);
    ~PasteboardMonitor();
    PasteboardMonitor(const PasteboardMonitor&) = delete;
    PasteboardMonitor& operator=(const PasteboardMonitor&) = delete;

    // Starts watching `pasteboard` (its current content counts as seen) and turns the monitor on.
    void monitorPasteboard(Pasteboard& pasteboard, TimeInterval pollInterval, OnPolling onPolling);

    bool isOn() const { return on_; }
    void setOn(bool on);
    TimeInterval pollInterval() const { return pollInterval_; }
    // Restarts the timer when the interval differs and the monitor is on.
    void setPollInterval(TimeInterval interval);
    // The poll timer while it is armed, else null.
    const Timer* pollTimer() const { return pollTimer_.get(); }

    bool ticksOnDemand() const { return ticksOnDemand_; }
    void setTicksOnDemand(bool onDemand);
    // Something the ticks read has changed: the next tick of the schedule is wanted.
    void tickSoon();

    // A change arrived that was not reported yet, and detection is not suspended.
    bool detectsNewChange() const;
    // One tick: what the timer does.
    void pollPasteboard();

    // Runs `write` (the program writing to the pasteboard) and counts the changes it made as
    // reported: a write that failed before changing anything hides nothing, and a change that
    // somebody else makes afterwards is still reported. An outside change not yet polled that the
    // write replaced is not reported either: its content is gone. Answers what `write` answered.
    bool write(const std::function<bool()>& write);

    // Reports no change for `duration` seconds; the changes made meanwhile are never reported.
    void ignoreAllChangesWithinDuration(TimeInterval duration);

    std::int64_t processedChangeCount() const { return processedChangeCount_; }

  private:
    void restartPollTimer();
    // Arms the timer for the first time of the schedule that is still to come.
    void armPollTimerOnSchedule();
    void pollTimerFired();
    void endIgnoreChanges();

    RunLoop& runLoop_;
    Pasteboard* pasteboard_ = nullptr;
    OnPolling onPolling_;
    TimeInterval pollInterval_ = 0;
    // The schedule: ticks fall at its start plus whole periods.
    TimeInterval scheduleStart_ = 0;
    TimeInterval schedulePeriod_ = 0;
    bool on_ = false;
    bool ticksOnDemand_ = false;
    bool tickWanted_ = false;
    // Counts the timer's armings, so that a tick can tell whether its callback armed it anew.
    std::uint64_t armings_ = 0;
    std::int64_t processedChangeCount_ = 0;
    std::unique_ptr<Timer> pollTimer_;
    std::unique_ptr<Timer> ignoreChangesTimer_;
};

}  // namespace Quillbox
