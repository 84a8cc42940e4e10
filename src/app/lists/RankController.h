// RankController: the ranks of the manual order. Dropped elements get ranks between those of the
// rows they are dropped between, spread evenly; when the neighbours leave no room, the renumbered
// stretch widens over more neighbours, first after the drop, then before it, until every new rank
// lies strictly between the ranks that bound the stretch. So a drop rewrites few ranks and never
// needs a renumbering of the whole list.
//
// It knows nothing of clippings: it reads and writes ranks through two handlers on an abstract
// array of `count` elements, sorted by ascending rank (descending when `reverse`). Ranks are
// non-negative and all arithmetic on them is unsigned 64-bit, so that no rank can leave
// [minRank, maxRank] and wrap into a negative stored number; a negative rank read from the array
// (left by an older version) counts as minRank.
//
// Threads: any, one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

#include "store/IndexSet.h"

namespace Quillbox {

class RankController {
  public:
    using RankGetter = std::function<std::int64_t(std::size_t index)>;
    using RankSetter = std::function<void(std::size_t index, std::int64_t rank)>;

    RankController(RankGetter getRank, RankSetter setRank)
        : getRank_(std::move(getRank)), setRank_(std::move(setRank)) {}

    // The ranks assumed before the first and after the last element (swapped when reversed).
    std::int64_t minRank() const { return minRank_; }
    void setMinRank(std::int64_t rank) { minRank_ = rank < 0 ? 0 : rank; }
    std::int64_t maxRank() const { return maxRank_; }
    void setMaxRank(std::int64_t rank) { maxRank_ = rank; }
    bool reverse() const { return reverse_; }
    void setReverse(bool reverse) { reverse_ = reverse; }

    // Gives the elements at `moved` (of an array of `count`) ranks that put them just before the
    // element now at `dropLocation` (0 to count), renumbering neighbours when needed, and answers
    // the indexes they will have once the array is sorted again. When they are already there, or
    // no ranks fit (the whole array has no room), answers `moved` and writes no rank.
    IndexSet updateRanks(std::size_t count, const IndexSet& moved, std::size_t dropLocation);

  private:
    std::uint64_t rankAt(std::size_t index) const;

    RankGetter getRank_;
    RankSetter setRank_;
    std::int64_t minRank_ = 0;
    std::int64_t maxRank_ = std::numeric_limits<std::int64_t>::max();
    bool reverse_ = false;
};

}  // namespace Quillbox
