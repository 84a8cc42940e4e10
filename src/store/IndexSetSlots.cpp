/*
 * Shifts a set of row indexes when rows are inserted into or removed from the array. Each changed
 * set is broken into runs of consecutive indexes. Each run shifts or drops the indexes in one
 * pass, and the result is rebuilt as a sorted set.
 */
#include "store/IndexSetSlots.h"

#include <utility>
#include <vector>

namespace Quillbox {
namespace {

// The runs of consecutive indexes of `set`, as (first, length), in ascending order.
std::vector<std::pair<std::size_t, std::size_t>> runsOf(const IndexSet& set) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t index : set) {
        // For {2, 3, 4, 7} this gives the runs (2, 3) and (7, 1).
        if (!runs.empty() && runs.back().first + runs.back().second == index) {
            ++runs.back().second;
        } else {
            runs.emplace_back(index, 1);
        }
    }
    return runs;
}

}  // namespace

void IndexSetSlots::insertSlots(IndexSet& set, const IndexSet& inserted) {
    std::vector<std::size_t> indexes = set.indexes();
    for (auto [first, length] : runsOf(inserted)) {
        for (auto& index : indexes) {
            // Example: set {1, 5}, inserted {3, 4} form the run (3, 2). 1 stays and 5 becomes 7,
            // giving {1, 7}.
            if (index >= first) {
                index += length;
            }
        }
    }
    set = IndexSet(std::move(indexes));
}

void IndexSetSlots::removeSlots(IndexSet& set, const IndexSet& removed) {
    std::vector<std::size_t> indexes = set.indexes();
    auto runs = runsOf(removed);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const auto [first, length] = *run;
        std::vector<std::size_t> kept;
        for (std::size_t index : indexes) {
            // Example: set {1, 4, 6}, removed {4, 5} form the run (4, 2). 1 stays, 4 is dropped
            // and 6 becomes 4, giving {1, 4}.
            if (index < first) {
                kept.push_back(index);
            } else if (index >= first + length) {
                kept.push_back(index - length);
            }
        }
        indexes = std::move(kept);
    }
    set = IndexSet(std::move(indexes));
}

}  // namespace Quillbox
