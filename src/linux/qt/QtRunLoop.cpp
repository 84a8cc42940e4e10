/*
 * Runs blocks and timers on Qt's event loop. post() queues each block as a call on an object the
 * run loop owns, and both timer methods hand back a QtTimer that arms itself against the same
 * clock.
 */
#include "linux/qt/QtRunLoop.h"

#include <QMetaObject>

#include "linux/qt/QtTimer.h"

namespace Quillbox {

QtRunLoop::QtRunLoop(const Clock& clock) : clock_(clock), receiver_(std::make_unique<QObject>()) {}

QtRunLoop::~QtRunLoop() = default;

void QtRunLoop::post(Block block) {
    // Queued even on the main thread, so a block never runs inside its poster's stack.
    QMetaObject::invokeMethod(
        receiver_.get(), [block = std::move(block)] { block(); }, Qt::QueuedConnection);
}

std::unique_ptr<Timer> QtRunLoop::scheduleTimer(TimeInterval interval, bool repeats,
                                                Timer::Block block) {
    // A repeating timer's first firing is at least kMinimumRepeatInterval away, the same floor
    // QtTimer puts on its interval.
    const TimeInterval first =
        clock_.now() + (repeats ? std::max(interval, Timer::kMinimumRepeatInterval) : interval);
    return std::make_unique<QtTimer>(clock_, first, interval, repeats, std::move(block));
}

std::unique_ptr<Timer> QtRunLoop::scheduleTimerAt(TimeInterval fireDate, TimeInterval interval,
                                                  bool repeats, Timer::Block block) {
    // The fire date is used as given, so a date already past fires as soon as the timer is first
    // armed.
    return std::make_unique<QtTimer>(clock_, fireDate, interval, repeats, std::move(block));
}

}  // namespace Quillbox
