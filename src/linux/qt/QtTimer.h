// QtTimer: a Timer on Qt's event loop (see QtRunLoop). Qt's timers count whole milliseconds and
// its coarse ones may fire early, so this timer checks the clock when Qt fires it and waits again
// for the rest when that was early: it never fires before its fire date. A tolerance large enough
// lets Qt group the wake-up with others (a coarse timer); otherwise the timer is precise.
//
// Threads: main thread only (the thread of the QCoreApplication).
#pragma once

#include <QTimer>
#include <memory>

#include "platform/Timer.h"

namespace Quillbox {

class QtTimer final : public Timer {
  public:
    QtTimer(const Clock& clock, TimeInterval fireDate, TimeInterval interval, bool repeats,
            Block block);
    ~QtTimer() override;

    void invalidate() override;
    bool isValid() const override { return valid_; }
    TimeInterval fireDate() const override { return fireDate_; }
    TimeInterval interval() const override { return interval_; }
    bool repeats() const override { return repeats_; }
    TimeInterval tolerance() const override { return tolerance_; }
    void setTolerance(TimeInterval tolerance) override;

  private:
    void arm();
    void fire();

    const Clock& clock_;
    TimeInterval fireDate_;
    TimeInterval interval_;
    bool repeats_;
    TimeInterval tolerance_ = 0;
    bool valid_ = true;
    // Shared so that a block that destroys its timer keeps its captures until it returns.
    std::shared_ptr<Block> block_;
    QTimer qtimer_;
};

}  // namespace Quillbox
