// VectorClock: for each site, the highest counter seen from it. A site without an entry reads as
// counter 0, so {S: 0} and the empty clock are equal. Clocks are partially ordered: compare()
// answers before, after, equal or concurrent, and there is deliberately no operator<.
//
// Entries are kept in a vector sorted by the byte-wise order of the site IDs: clocks are small and
// compared far more often than changed, and the comparison walks both clocks once without
// allocating. Reading and writing entries works as with a map.
//
// Text forms: serialized() is the stored form, "SITE COUNTER SITE COUNTER ..." in site-ID order
// (site IDs never contain spaces); fromString() reads it back and, since the text may come from
// another machine, refuses anything malformed with a Tern::Error. description() is the display
// form "[SITE:COUNTER,...]" for log lines and messages.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tern {

enum class ClockOrder {
    Before,
    After,
    Equal,
    Concurrent,
};

class VectorClock {
  public:
    using Entry = std::pair<std::string, std::uint64_t>;
    using const_iterator = std::vector<Entry>::const_iterator;

    VectorClock() = default;
    // Later entries for the same site replace earlier ones.
    VectorClock(std::initializer_list<Entry> entries);
    virtual ~VectorClock() = default;
    VectorClock(const VectorClock&) = default;
    VectorClock& operator=(const VectorClock&) = default;
    VectorClock(VectorClock&&) noexcept = default;
    VectorClock& operator=(VectorClock&&) noexcept = default;

    // True when no counter of this clock is above the other's and at least one is below.
    virtual bool isBefore(const VectorClock& other) const;
    virtual bool isAfter(const VectorClock& other) const;
    virtual bool isEqual(const VectorClock& other) const;
    // Raises each counter to the other's where that is higher; zero entries are not copied.
    virtual void merge(const VectorClock& other);
    virtual std::string serialized() const;
    virtual std::string description() const;

    ClockOrder compare(const VectorClock& other) const;

    // Throws Tern::Error for malformed text; the empty text is the empty clock.
    static std::unique_ptr<VectorClock> fromString(std::string_view text);

    // The counter of `siteID`, 0 when it has no entry.
    std::uint64_t counter(std::string_view siteID) const;
    // The entry of `siteID`, created with counter 0 when missing. Unlike a map's, the reference
    // is valid only until the next entry is added or erased.
    std::uint64_t& operator[](std::string_view siteID);
    void set(std::string_view siteID, std::uint64_t counter);
    bool contains(std::string_view siteID) const;
    const_iterator find(std::string_view siteID) const;
    // Returns whether there was an entry.
    bool erase(std::string_view siteID);
    void clear();

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

  private:
    std::vector<Entry>::iterator lowerBound(std::string_view siteID);
    const_iterator lowerBound(std::string_view siteID) const;

    std::vector<Entry> entries_;
};

}  // namespace Tern
