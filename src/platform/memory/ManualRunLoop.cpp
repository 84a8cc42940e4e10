#include "platform/memory/ManualRunLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "tern/Assert.h"

namespace Quillbox {

namespace {

constexpr const char* kSourcePath = "Platform/Memory/ManualRunLoop";

using Nanoseconds = std::int64_t;
constexpr Nanoseconds kNanosecondsPerSecond = 1'000'000'000;
// Virtual time ends at kNever: an event due then never runs, and no advance reaches it. Dates and
// intervals more than about 285 years away, and sums that would overflow, become kNever; dates
// that far in the past are clamped.
constexpr Nanoseconds kNever = std::numeric_limits<Nanoseconds>::max();
constexpr double kLargestSeconds = 9.0e9;

// For b >= 0.
Nanoseconds addSaturating(Nanoseconds a, Nanoseconds b) {
    Nanoseconds sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kNever : sum;
}

// The interval a timer runs with: a one-shot timer's delay is at least 0, a repeating timer's
// period at least the minimum; NaN counts as 0.
TimeInterval effectiveInterval(TimeInterval interval, bool repeats) {
    const TimeInterval least = repeats ? Timer::kMinimumRepeatInterval : 0.0;
    return interval > least ? interval : least;
}

// Rounds to the nearest nanosecond. The whole seconds are converted apart from the fraction, so
// that a date near 2023 keeps the precision of its fraction.
Nanoseconds toNanoseconds(TimeInterval seconds) {
    if (std::isnan(seconds)) {
        return 0;
    }
    if (seconds > kLargestSeconds) {
        return kNever;
    }
    seconds = std::max(seconds, -kLargestSeconds);
    const double whole = std::floor(seconds);
    return static_cast<Nanoseconds>(whole) * kNanosecondsPerSecond +
           std::llround((seconds - whole) * 1e9);
}

TimeInterval toSeconds(Nanoseconds nanoseconds) {
    const Nanoseconds whole = nanoseconds / kNanosecondsPerSecond;
    const Nanoseconds fraction = nanoseconds % kNanosecondsPerSecond;
    return static_cast<TimeInterval>(whole) + static_cast<TimeInterval>(fraction) / 1e9;
}

// Queue position: due date, then the order of queueing.
using Key = std::pair<Nanoseconds, std::uint64_t>;

}  // namespace

// What a timer and the run loop share. Touched on the main thread only, except `key`, which is
// read and written under the core's mutex.
struct ManualRunLoop::TimerState {
    std::weak_ptr<Core> core;
    Timer* handle = nullptr;
    Key key;
    Nanoseconds repeatInterval = 0;
    TimeInterval interval = 0;
    bool repeats = false;
    bool valid = true;
    TimeInterval tolerance = 0;
    // Shared so that a block invalidating its own timer stays alive until it returns.
    std::shared_ptr<Timer::Block> block;
};

struct ManualRunLoop::Core {
    // Guards `queue` and `nextSequence`; `now` is atomic so that clocks read it from any thread.
    mutable std::mutex mutex;
    std::atomic<Nanoseconds> now{0};
    std::uint64_t nextSequence = 0;

    struct Event {
        Block block;                        // a posted block, or
        std::shared_ptr<TimerState> timer;  // a timer's next firing
    };
    std::map<Key, Event> queue;

    bool running = false;  // main thread only

    // Caller holds `mutex`.
    Key nextKey(Nanoseconds due) { return {due, nextSequence++}; }
};

class ManualRunLoop::VirtualClock final : public Clock {
  public:
    explicit VirtualClock(const Core& core) : core_(core) {}
    TimeInterval now() const override { return toSeconds(core_.now.load()); }

  private:
    const Core& core_;
};

class ManualRunLoop::ManualTimer final : public Timer {
  public:
    explicit ManualTimer(std::shared_ptr<TimerState> state) : state_(std::move(state)) {
        state_->handle = this;
    }
    ~ManualTimer() override { invalidate(); }

    void invalidate() override {
        if (!state_->valid) {
            return;
        }
        state_->valid = false;
        if (const auto core = state_->core.lock()) {
            const std::lock_guard lock(core->mutex);
            core->queue.erase(state_->key);
        }
        // Outside the lock: destroying the block may run code that uses the run loop.
        state_->block.reset();
    }
    bool isValid() const override { return state_->valid; }
    TimeInterval fireDate() const override { return toSeconds(state_->key.first); }
    TimeInterval interval() const override { return state_->interval; }
    bool repeats() const override { return state_->repeats; }
    TimeInterval tolerance() const override { return state_->tolerance; }
    void setTolerance(TimeInterval tolerance) override {
        state_->tolerance = std::max(tolerance, 0.0);
    }

  private:
    std::shared_ptr<TimerState> state_;
};

ManualRunLoop::ManualRunLoop(TimeInterval startDate)
    : core_(std::make_shared<Core>()), clock_(std::make_unique<VirtualClock>(*core_)) {
    core_->now = toNanoseconds(startDate);
}

ManualRunLoop::~ManualRunLoop() {
    std::map<Key, Core::Event> queue;
    {
        const std::lock_guard lock(core_->mutex);
        queue.swap(core_->queue);
    }
    for (auto& [key, event] : queue) {
        if (event.timer) {
            event.timer->valid = false;
            event.timer->block.reset();
        }
    }
}

void ManualRunLoop::post(Block block) {
    TERN_ASSERT(block, kSourcePath);
    const std::lock_guard lock(core_->mutex);
    core_->queue.emplace(core_->nextKey(core_->now.load()), Core::Event{std::move(block), nullptr});
}

std::unique_ptr<Timer> ManualRunLoop::scheduleTimer(TimeInterval interval, bool repeats,
                                                    Timer::Block block) {
    const Nanoseconds firstDue =
        addSaturating(core_->now.load(), toNanoseconds(effectiveInterval(interval, repeats)));
    return schedule(firstDue, interval, repeats, std::move(block));
}

std::unique_ptr<Timer> ManualRunLoop::scheduleTimerAt(TimeInterval fireDate, TimeInterval interval,
                                                      bool repeats, Timer::Block block) {
    return schedule(toNanoseconds(fireDate), interval, repeats, std::move(block));
}

std::unique_ptr<Timer> ManualRunLoop::schedule(Nanoseconds firstDue, TimeInterval interval,
                                               bool repeats, Timer::Block block) {
    TERN_ASSERT(block, kSourcePath);
    auto state = std::make_shared<TimerState>();
    state->core = core_;
    state->repeats = repeats;
    state->interval = effectiveInterval(interval, repeats);
    state->repeatInterval = toNanoseconds(state->interval);
    state->block = std::make_shared<Timer::Block>(std::move(block));
    auto timer = std::make_unique<ManualTimer>(state);
    const std::lock_guard lock(core_->mutex);
    state->key = core_->nextKey(firstDue);
    core_->queue.emplace(state->key, Core::Event{nullptr, state});
    return timer;
}

const Clock& ManualRunLoop::clock() const {
    return *clock_;
}

void ManualRunLoop::advance(TimeInterval seconds) {
    TERN_ASSERT(seconds >= 0, kSourcePath);
    TERN_ASSERT(!core_->running, kSourcePath);
    core_->running = true;
    // Reset even when a block throws, so that the test can go on.
    struct Running {
        Core& core;
        ~Running() { core.running = false; }
    } running{*core_};

    const Nanoseconds end =
        std::min(addSaturating(core_->now.load(), toNanoseconds(seconds)), kNever - 1);
    while (runNextEventDueBy(end)) {
    }
    const std::lock_guard lock(core_->mutex);
    if (core_->now.load() < end) {
        core_->now = end;
    }
}

void ManualRunLoop::runPending() {
    advance(0);
}

bool ManualRunLoop::runNextEventDueBy(Nanoseconds end) {
    std::unique_lock lock(core_->mutex);
    auto& queue = core_->queue;
    if (queue.empty() || queue.begin()->first.first > end) {
        return false;
    }
    auto node = queue.extract(queue.begin());
    const Nanoseconds due = node.key().first;
    Core::Event event = std::move(node.mapped());
    const Nanoseconds now = std::max(core_->now.load(), due);
    core_->now = now;

    if (!event.timer) {
        lock.unlock();
        event.block();
        return true;
    }

    const std::shared_ptr<TimerState> state = std::move(event.timer);
    const std::shared_ptr<Timer::Block> block = state->block;
    if (state->repeats) {
        // The first date after now in the timer's phase: due + interval, unless the fire date
        // lay in the past, when the firings missed since are skipped.
        const Nanoseconds next =
            addSaturating(now - (now - due) % state->repeatInterval, state->repeatInterval);
        state->key = core_->nextKey(next);
        queue.emplace(state->key, Core::Event{nullptr, state});
    } else {
        state->valid = false;
    }
    lock.unlock();

    (*block)(*state->handle);
    if (!state->repeats) {
        state->block.reset();
    }
    return true;
}

std::size_t ManualRunLoop::pendingCount() const {
    const std::lock_guard lock(core_->mutex);
    return core_->queue.size();
}

std::optional<TimeInterval> ManualRunLoop::nextDueDate() const {
    const std::lock_guard lock(core_->mutex);
    if (core_->queue.empty()) {
        return std::nullopt;
    }
    return toSeconds(core_->queue.begin()->first.first);
}

}  // namespace Quillbox
