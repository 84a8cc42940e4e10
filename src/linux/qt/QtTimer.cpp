#include "linux/qt/QtTimer.h"

#include <algorithm>
#include <cmath>

namespace Quillbox {
namespace {

// Qt lets a coarse timer fire up to 5 % of its interval early or late.
constexpr double kCoarseSlack = 0.05;

}  // namespace

QtTimer::QtTimer(const Clock& clock, TimeInterval fireDate, TimeInterval interval, bool repeats,
                 Block block)
    : clock_(clock),
      fireDate_(fireDate),
      interval_(repeats ? std::max(interval, kMinimumRepeatInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      block_(std::make_shared<Block>(std::move(block))) {
    qtimer_.setSingleShot(true);
    QObject::connect(&qtimer_, &QTimer::timeout, [this] { fire(); });
    arm();
}

QtTimer::~QtTimer() {
    invalidate();
}

void QtTimer::invalidate() {
    valid_ = false;
    qtimer_.stop();
    block_.reset();
}

void QtTimer::setTolerance(TimeInterval tolerance) {
    tolerance_ = std::max(tolerance, 0.0);
    if (valid_) {
        arm();
    }
}

void QtTimer::arm() {
    const double remaining = std::max(fireDate_ - clock_.now(), 0.0);
    // A coarse timer asked for remaining / (1 - slack) fires no earlier than the fire date, and
    // at most about 10 % of the wait later: usable when the tolerance allows that much.
    const double coarseInterval = remaining / (1 - kCoarseSlack);
    const bool coarse =
        remaining > 0.02 && coarseInterval * (1 + kCoarseSlack) - remaining <= tolerance_;
    qtimer_.setTimerType(coarse ? Qt::CoarseTimer : Qt::PreciseTimer);
    const double seconds = coarse ? coarseInterval : remaining;
    qtimer_.start(static_cast<int>(std::min(std::ceil(seconds * 1000), 2e9)));
}

void QtTimer::fire() {
    const TimeInterval now = clock_.now();
    if (now < fireDate_) {
        arm();
        return;
    }
    const auto block = block_;
    if (repeats_) {
        // Missed firings are not made up: go on at the next fire date in the future.
        const double missed = std::floor((now - fireDate_) / interval_);
        fireDate_ += (missed + 1) * interval_;
        arm();
    } else {
        valid_ = false;
        block_.reset();
    }
    (*block)(*this);
}

}  // namespace Quillbox
