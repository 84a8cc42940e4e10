#include "app/capture/PasteboardMonitor.h"

#include <cmath>
#include <utility>

#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"

namespace Quillbox {

PasteboardMonitor::PasteboardMonitor(RunLoop& runLoop) : runLoop_(runLoop) {}

PasteboardMonitor::~PasteboardMonitor() {
    setOn(false);
}

void PasteboardMonitor::monitorPasteboard(Pasteboard& pasteboard, TimeInterval pollInterval,
                                          OnPolling onPolling) {
    pasteboard_ = &pasteboard;
    onPolling_ = std::move(onPolling);
    processedChangeCount_ = pasteboard.changeCount();
    pollInterval_ = pollInterval;
    if (isOn()) {
        restartPollTimer();
    } else {
        setOn(true);
    }
}

void PasteboardMonitor::setOn(bool on) {
    if (on == on_) {
        return;
    }
    on_ = on;
    if (on) {
        restartPollTimer();
    } else {
        pollTimer_.reset();
    }
}

void PasteboardMonitor::setPollInterval(TimeInterval interval) {
    if (interval == pollInterval_) {
        return;
    }
    pollInterval_ = interval;
    if (isOn()) {
        restartPollTimer();
    }
}

void PasteboardMonitor::restartPollTimer() {
    ++armings_;
    pollTimer_ = runLoop_.scheduleTimer(pollInterval_, true, [this](Timer&) { pollTimerFired(); });
    pollTimer_->setTolerance(pollInterval_ / 2);
    scheduleStart_ = pollTimer_->fireDate();
    schedulePeriod_ = pollTimer_->interval();
}

void PasteboardMonitor::armPollTimerOnSchedule() {
    const TimeInterval elapsed = runLoop_.clock().now() - scheduleStart_;
    const TimeInterval periods = elapsed < 0 ? 0 : std::floor(elapsed / schedulePeriod_) + 1;
    ++armings_;
    pollTimer_ =
        runLoop_.scheduleTimerAt(scheduleStart_ + periods * schedulePeriod_, schedulePeriod_, true,
                                 [this](Timer&) { pollTimerFired(); });
    pollTimer_->setTolerance(pollInterval_ / 2);
}

void PasteboardMonitor::setTicksOnDemand(bool onDemand) {
    ticksOnDemand_ = onDemand;
    if (!onDemand && on_ && !pollTimer_) {
        armPollTimerOnSchedule();
    }
}

void PasteboardMonitor::tickSoon() {
    tickWanted_ = true;
    if (on_ && !pollTimer_) {
        armPollTimerOnSchedule();
    }
}

void PasteboardMonitor::pollTimerFired() {
    const std::uint64_t arming = armings_;
    tickWanted_ = false;
    pollPasteboard();
    // Unless the tick itself asked for another, or the callback armed the timer anew. Last:
    // this runs inside the timer's block, whose captures stay alive until it returns.
    if (ticksOnDemand_ && !tickWanted_ && armings_ == arming) {
        pollTimer_.reset();
    }
}

bool PasteboardMonitor::detectsNewChange() const {
    return pasteboard_ && !ignoreChangesTimer_ &&
           processedChangeCount_ < pasteboard_->changeCount();
}

void PasteboardMonitor::pollPasteboard() {
    if (!pasteboard_) {
        return;
    }
    const bool changed = detectsNewChange();
    if (changed) {
        processedChangeCount_ = pasteboard_->changeCount();
    }
    // Copied: the callback may start monitoring anew or destroy what it captured.
    const OnPolling onPolling = onPolling_;
    if (onPolling) {
        onPolling(*pasteboard_, changed);
    }
}

bool PasteboardMonitor::write(const std::function<bool()>& write) {
    const std::int64_t before = pasteboard_ ? pasteboard_->changeCount() : 0;
    const bool written = write();
    // Only a write that changed the pasteboard hides anything. It hides its own changes and also
    // an outside change not polled yet: that content is gone, and reporting it would read ours.
    if (pasteboard_ && pasteboard_->changeCount() != before) {
        processedChangeCount_ = pasteboard_->changeCount();
    }
    return written;
}

void PasteboardMonitor::ignoreAllChangesWithinDuration(TimeInterval duration) {
    ignoreChangesTimer_ =
        runLoop_.scheduleTimer(duration, false, [this](Timer&) { endIgnoreChanges(); });
}

void PasteboardMonitor::endIgnoreChanges() {
    if (pasteboard_) {
        processedChangeCount_ = pasteboard_->changeCount();
    }
    // Last: this runs inside the timer's block, whose captures stay alive until it returns.
    ignoreChangesTimer_.reset();
}

}  // namespace Quillbox
