// QtRunLoop: the RunLoop of the real program, Qt's event loop. Posted blocks are queued events of
// an object of the run loop's own, so that blocks still queued when the run loop goes are dropped
// unrun; timers are QtTimers, which never fire early.
//
// Lifetime: needs a QCoreApplication (or QApplication) for its whole life; the clock must outlive
// it. Threads: construct and schedule timers on the main thread; post() from any thread.
#pragma once

#include <QObject>
#include <memory>

#include "platform/RunLoop.h"

namespace Quillbox {

class QtRunLoop final : public RunLoop {
  public:
    explicit QtRunLoop(const Clock& clock);
    ~QtRunLoop() override;

    void post(Block block) override;
    std::unique_ptr<Timer> scheduleTimer(TimeInterval interval, bool repeats,
                                         Timer::Block block) override;
    std::unique_ptr<Timer> scheduleTimerAt(TimeInterval fireDate, TimeInterval interval,
                                           bool repeats, Timer::Block block) override;
    const Clock& clock() const override { return clock_; }

  private:
    const Clock& clock_;
    std::unique_ptr<QObject> receiver_;
};

}  // namespace Quillbox
