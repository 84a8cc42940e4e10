/*
 * Vector clock operations over a vector of entries sorted by site ID with no duplicate sites, plus
 * the checks that turn malformed clock text into a Tern::Error. Lookups and insertions use the
 * binary search in lowerBound to keep that order; compare and merge walk two sorted vectors side
 * by side. fromString is the one path that accepts outside text: tokens are cut at single spaces,
 * counters must be plain decimal numbers within 64 bits, and duplicate sites are refused after
 * sorting.
 */
#include "tern/sync/VectorClock.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "tern/Error.h"

namespace Tern {
namespace {

bool bySiteID(const VectorClock::Entry& a, const VectorClock::Entry& b) {
    return a.first < b.first;
}

// Tokens of another machine's text may be of any length; messages show at most the start.
std::string shown(std::string_view token) {
    // Keeps an error message bounded even when the offending token is huge: a 1000-byte token
    // shows as its first 80 bytes plus "...".
    constexpr std::size_t limit = 80;
    if (token.size() <= limit) {
        return std::string(token);
    }
    return std::string(token.substr(0, limit)) + "...";
}

[[noreturn]] void invalid(const std::string& reason) {
    throw Error("Invalid vector clock text: " + reason);
}

// The token of `text` that starts at `start`: everything up to the next space or the end.
std::string_view tokenAt(std::string_view text, std::size_t start) {
    const std::size_t end = text.find(' ', start);
    // A token runs to the end of the text when there is no further space.
    std::string_view token =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    // Two spaces in a row, or a leading space, give an empty token here.
    if (token.empty()) {
        invalid("empty token at offset " + std::to_string(start) +
                " (entries are separated by single spaces)");
    }
    return token;
}

std::uint64_t parseCounter(std::string_view token, std::string_view siteID) {
    std::uint64_t value = 0;
    // std::from_chars for an unsigned type accepts neither a sign nor spaces, so "-1" and "+1"
    // fail as not decimal; "12a" stops early and fails the end check.
    const auto [end, status] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (status == std::errc::result_out_of_range) {
        invalid("counter '" + shown(token) + "' of site '" + shown(siteID) + "' is larger than " +
                std::to_string(std::numeric_limits<std::uint64_t>::max()));
    }
    if (status != std::errc() || end != token.data() + token.size()) {
        invalid("counter '" + shown(token) + "' of site '" + shown(siteID) +
                "' is not a decimal number");
    }
    return value;
}

}  // namespace

VectorClock::VectorClock(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) {
        set(entry.first, entry.second);
    }
}

// Both vectors are walked in site-ID order; a site missing on one side counts as 0 there. For
// {A:1, B:2} against {A:1, C:1}, B is only here with 2 (higher) and C only there with 1 (lower),
// so the result is Concurrent.
ClockOrder VectorClock::compare(const VectorClock& other) const {
    bool lower = false;   // some counter of this clock is below the other's
    bool higher = false;  // some counter of this clock is above the other's
    auto a = entries_.begin();
    auto b = other.entries_.begin();
    while (a != entries_.end() && b != other.entries_.end()) {
        const int order = a->first.compare(b->first);
        if (order < 0) {
            // A zero entry present only here does not make this clock higher, which is why {S:0}
            // equals the empty clock.
            higher = higher || a->second != 0;
            ++a;
        } else if (order > 0) {
            lower = lower || b->second != 0;
            ++b;
        } else {
            lower = lower || a->second < b->second;
            higher = higher || a->second > b->second;
            ++a;
            ++b;
        }
        // Once both flags are set no later entry can change the answer.
        if (lower && higher) {
            return ClockOrder::Concurrent;
        }
    }
    for (; a != entries_.end(); ++a) {
        higher = higher || a->second != 0;
    }
    for (; b != other.entries_.end(); ++b) {
        lower = lower || b->second != 0;
    }
    if (lower) {
        return higher ? ClockOrder::Concurrent : ClockOrder::Before;
    }
    return higher ? ClockOrder::After : ClockOrder::Equal;
}

bool VectorClock::isBefore(const VectorClock& other) const {
    return compare(other) == ClockOrder::Before;
}

bool VectorClock::isAfter(const VectorClock& other) const {
    return other.isBefore(*this);
}

bool VectorClock::isEqual(const VectorClock& other) const {
    return compare(other) == ClockOrder::Equal;
}

void VectorClock::merge(const VectorClock& other) {
    // Raise the counters both clocks have in one walk; append the other's new sites and merge them
    // into place afterwards, so that the vector is rebuilt at most once.
    const std::size_t oldSize = entries_.size();
    // For {A:1, C:3} merged with {B:2, C:1, D:0}: B is appended, C stays max(3,1)=3, D is skipped
    // as zero, and the inplace_merge gives {A:1, B:2, C:3}.
    std::size_t i = 0;
    for (const Entry& entry : other.entries_) {
        if (entry.second == 0) {
            continue;
        }
        // The index only moves forward because both vectors are sorted, so the old part is scanned
        // once overall.
        while (i < oldSize && entries_[i].first < entry.first) {
            ++i;
        }
        if (i < oldSize && entries_[i].first == entry.first) {
            entries_[i].second = std::max(entries_[i].second, entry.second);
        } else {
            entries_.push_back(entry);
        }
    }
    // Only the appended tail is out of place; both halves are sorted, so one merge restores the
    // order.
    if (entries_.size() != oldSize) {
        std::inplace_merge(entries_.begin(),
                           entries_.begin() + static_cast<std::ptrdiff_t>(oldSize), entries_.end(),
                           bySiteID);
    }
}

// For {A:1, B:20} the text is "A 1 B 20"; the empty clock gives the empty text.
std::string VectorClock::serialized() const {
    std::string text;
    for (const Entry& entry : entries_) {
        if (!text.empty()) {
            text += ' ';
        }
        text += entry.first;
        text += ' ';
        text += std::to_string(entry.second);
    }
    return text;
}

std::string VectorClock::description() const {
    std::string text = "[";
    for (const Entry& entry : entries_) {
        // A length above one means an entry was already written after the "[".
        if (text.size() > 1) {
            text += ',';
        }
        text += entry.first;
        text += ':';
        text += std::to_string(entry.second);
    }
    text += ']';
    return text;
}

// For "A 1 B 2" the loop reads A, 1, B, 2 and stops at the end; "A 1 " fails on the trailing
// space, "A" fails with no counter, and empty text gives the empty clock. Zero counters are kept
// as entries.
std::unique_ptr<VectorClock> VectorClock::fromString(std::string_view text) {
    auto clock = std::make_unique<VectorClock>();
    std::size_t position = 0;
    while (position < text.size()) {
        const std::string_view siteID = tokenAt(text, position);
        position += siteID.size();
        // The site ID reached the end of the text with no space and counter after it.
        if (position == text.size()) {
            invalid("site '" + shown(siteID) + "' has no counter");
        }
        ++position;  // the space
        const std::string_view counterText = tokenAt(text, position);
        position += counterText.size();
        clock->entries_.emplace_back(siteID, parseCounter(counterText, siteID));
        if (position < text.size()) {
            ++position;  // the space before the next entry
            if (position == text.size()) {
                invalid("empty token at offset " + std::to_string(position) +
                        " (entries are separated by single spaces)");
            }
        }
    }
    // Text written by serialized() is already in order; anything else is put in order here.
    std::stable_sort(clock->entries_.begin(), clock->entries_.end(), bySiteID);
    // Sorting puts entries of the same site next to each other, so one adjacent pass finds any
    // repeat.
    const auto duplicate =
        std::adjacent_find(clock->entries_.begin(), clock->entries_.end(),
                           [](const Entry& a, const Entry& b) { return a.first == b.first; });
    if (duplicate != clock->entries_.end()) {
        invalid("site '" + shown(duplicate->first) + "' appears more than once");
    }
    return clock;
}

std::uint64_t VectorClock::counter(std::string_view siteID) const {
    const auto entry = find(siteID);
    return entry == entries_.end() ? 0 : entry->second;
}

std::uint64_t& VectorClock::operator[](std::string_view siteID) {
    auto entry = lowerBound(siteID);
    if (entry == entries_.end() || entry->first != siteID) {
        // Inserting at the lower bound keeps the order: adding B to [A, C] puts it between them.
        entry = entries_.emplace(entry, siteID, 0);
    }
    return entry->second;
}

void VectorClock::set(std::string_view siteID, std::uint64_t counter) {
    (*this)[siteID] = counter;
}

bool VectorClock::contains(std::string_view siteID) const {
    return find(siteID) != end();
}

VectorClock::const_iterator VectorClock::find(std::string_view siteID) const {
    const auto entry = lowerBound(siteID);
    return entry != entries_.end() && entry->first == siteID ? entry : entries_.end();
}

bool VectorClock::erase(std::string_view siteID) {
    const auto entry = lowerBound(siteID);
    if (entry == entries_.end() || entry->first != siteID) {
        return false;
    }
    entries_.erase(entry);
    return true;
}

void VectorClock::clear() {
    entries_.clear();
}

VectorClock::const_iterator VectorClock::lowerBound(std::string_view siteID) const {
    return std::lower_bound(
        entries_.begin(), entries_.end(), siteID,
        [](const Entry& entry, std::string_view id) { return entry.first < id; });
}

std::vector<VectorClock::Entry>::iterator VectorClock::lowerBound(std::string_view siteID) {
    // Turns the const search result into a mutable iterator through its offset, so the binary
    // search is written once.
    return entries_.begin() + (std::as_const(*this).lowerBound(siteID) - entries_.cbegin());
}

}  // namespace Tern
