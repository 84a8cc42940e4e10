// RunLoop: the main thread's loop of events. It runs posted blocks and timers, one at a time, on
// the main thread; all of the application's work is driven from it (pasteboard polls, re-reads, the
// delayed steps of a paste). Implementations: memory/ManualRunLoop (virtual time, for tests and
// headless runs) and the Qt event loop.
//
// Threads: post() may be called from any thread; everything else only on the main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/Timer.h"

namespace Quillbox {

class RunLoop {
  public:
    using Block = std::function<void()>;

    virtual ~RunLoop() = default;

    // Queues `block` to run on the main thread later, never inside the caller's stack (also when
    // the caller is on the main thread). Posted blocks run in the order they were posted. A block
    // still queued when the run loop is destroyed is released without running.
    virtual void post(Block block) = 0;

    // Schedules a timer that first fires `interval` seconds from now and then, when `repeats`,
    // every `interval` seconds until it is invalidated. A one-shot timer with an interval of 0 or
    // less fires as soon as the loop runs again. See Timer for ownership and firing.
    virtual std::unique_ptr<Timer> scheduleTimer(TimeInterval interval, bool repeats,
                                                 Timer::Block block) = 0;

    // The same with the first firing at the date `fireDate` (a date in the past fires as soon as
    // the loop runs again); a repeating timer then fires every `interval` seconds.
    virtual std::unique_ptr<Timer> scheduleTimerAt(TimeInterval fireDate, TimeInterval interval,
                                                   bool repeats, Timer::Block block) = 0;

    // The clock that timers follow. Lives as long as the run loop.
    virtual const Clock& clock() const = 0;
};

}  // namespace Quillbox
