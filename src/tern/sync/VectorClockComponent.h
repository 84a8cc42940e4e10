// VectorClockComponent: the creator time of an update or change, a site ID and that site's count,
// held as a vector clock of at most one entry. An empty component means "no creator time"; its
// site ID reads as the empty text and its count as 0. Comparisons are those of the one-entry
// clocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tern/sync/VectorClock.h"

namespace Tern {

class VectorClockComponent {
  public:
    VectorClockComponent() = default;
    // An empty site ID gives the empty component.
    VectorClockComponent(std::string_view siteID, std::uint64_t count);
    virtual ~VectorClockComponent() = default;
    VectorClockComponent(const VectorClockComponent&) = default;
    VectorClockComponent& operator=(const VectorClockComponent&) = default;
    VectorClockComponent(VectorClockComponent&&) noexcept = default;
    VectorClockComponent& operator=(VectorClockComponent&&) noexcept = default;

    virtual bool isEmpty() const;
    // Replaces the entry; an empty site ID empties the component.
    virtual void set(std::string_view siteID, std::uint64_t count);
    virtual const std::string& siteID() const;
    virtual std::uint64_t count() const;
    virtual bool isBefore(const VectorClockComponent& other) const;
    virtual bool isAfter(const VectorClockComponent& other) const;
    virtual bool isEqual(const VectorClockComponent& other) const;
    virtual const VectorClock& vectorClock() const;
    // "<SITE:COUNT>".
    virtual std::string description() const;

  private:
    VectorClock clock_;
};

}  // namespace Tern
