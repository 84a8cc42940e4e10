/*
 * Stores a creator time as a vector clock holding at most one entry, so the accessors read that
 * single entry and the comparisons are delegated to VectorClock. An empty clock is the empty
 * component.
 */
#include "tern/sync/VectorClockComponent.h"

namespace Tern {

VectorClockComponent::VectorClockComponent(std::string_view siteID, std::uint64_t count) {
    set(siteID, count);
}

bool VectorClockComponent::isEmpty() const {
    return clock_.empty();
}

void VectorClockComponent::set(std::string_view siteID, std::uint64_t count) {
    // Clearing first keeps the clock at one entry at most, whatever it held.
    clock_.clear();
    if (!siteID.empty()) {
        clock_.set(siteID, count);
    }
}

const std::string& VectorClockComponent::siteID() const {
    // A static empty string, so the returned reference stays valid for an empty component.
    static const std::string none;
    return clock_.empty() ? none : clock_.begin()->first;
}

std::uint64_t VectorClockComponent::count() const {
    return clock_.empty() ? 0 : clock_.begin()->second;
}

bool VectorClockComponent::isBefore(const VectorClockComponent& other) const {
    return clock_.isBefore(other.clock_);
}

bool VectorClockComponent::isAfter(const VectorClockComponent& other) const {
    return clock_.isAfter(other.clock_);
}

bool VectorClockComponent::isEqual(const VectorClockComponent& other) const {
    return clock_.isEqual(other.clock_);
}

const VectorClock& VectorClockComponent::vectorClock() const {
    return clock_;
}

std::string VectorClockComponent::description() const {
    // An empty component shows as "<:0>".
    return "<" + siteID() + ":" + std::to_string(count()) + ">";
}

}  // namespace Tern
