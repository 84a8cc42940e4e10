// Timer: a timer scheduled on a RunLoop (see RunLoop::scheduleTimer).
//
// Ownership: whoever schedules a timer owns it. Destroying the timer invalidates it, and an
// invalid timer never fires again and has released its block. So an object that owns a timer whose
// block refers to the object can be destroyed at any time: the timer never outlives it and never
// keeps it alive. The run loop holds no reference to the Timer object itself.
//
// Firing: the block gets the timer. It may invalidate the timer or destroy it (after destroying
// it, it must not touch the reference again); the block's captures stay alive until it returns.
// A one-shot timer is invalid from the moment it fires, so inside its block isValid() is false. A
// repeating timer is re-armed before its block runs: its next fire date is the previous one plus
// the interval, and inside the block fireDate() is already the next one. Firings missed while the
// main thread was busy are not made up: the timer fires once and goes on at the next fire date
// that lies in the future.
//
// Threads: main thread only, like the run loop's timers.
#pragma once

#include <functional>

#include "platform/Clock.h"

namespace Quillbox {

class Timer {
  public:
    using Block = std::function<void(Timer&)>;

    // The smallest interval of a repeating timer; a smaller or negative one is raised to it.
    static constexpr TimeInterval kMinimumRepeatInterval = 0.0001;

    // Implementations invalidate the timer.
    virtual ~Timer() = default;

    // Stops the timer for good and releases its block. Does nothing on an invalid timer.
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;

    // The date of the next firing; on an invalid timer, the date it last fired or was due.
    virtual TimeInterval fireDate() const = 0;
    // The interval the timer runs with: as given, but at least 0, and for a repeating timer at
    // least kMinimumRepeatInterval.
    virtual TimeInterval interval() const = 0;
    virtual bool repeats() const = 0;

    // How much later than its fire date the timer may fire, so that the system can group
    // wake-ups; it never fires early. A negative tolerance is taken as 0. Default 0.
    virtual TimeInterval tolerance() const = 0;
    virtual void setTolerance(TimeInterval tolerance) = 0;
};

}  // namespace Quillbox
