#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "app/lists/RankController.h"

namespace Quillbox::Testing {
namespace {

using Ranks = std::vector<std::int64_t>;
constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();

// An array of ranks with a rank controller over it that records what it writes.
struct RankedArray {
    explicit RankedArray(Ranks initial, bool reverse = false)
        : ranks(std::move(initial)),
          controller([this](std::size_t i) { return ranks.at(i); },
                     [this](std::size_t i, std::int64_t rank) {
                         ranks.at(i) = rank;
                         ++writes;
                     }) {
        controller.setReverse(reverse);
    }
    IndexSet drop(const IndexSet& moved, std::size_t location) {
        return controller.updateRanks(ranks.size(), moved, location);
    }

    Ranks ranks;
    int writes = 0;
    RankController controller;
};

TEST(RankControllerTest, DropsGetRanksBetweenTheirNeighbours) {
    struct Case {
        const char* what;
        Ranks ranks;
        IndexSet moved;
        std::size_t location;
        bool reverse;
        Ranks expected;
        IndexSet destination;
    };
    const Case cases[] = {
        {"one row between 10 and 20", {10, 20, 5}, {2}, 1, false, {10, 20, 15}, {1}},
        {"two rows widen over the upper neighbour",
         {10, 11, 20, 1, 2},
         {3, 4},
         1,
         false,
         {10, 19, 20, 13, 16},
         {1, 2}},
        {"neighbours 10 and 12 leave no room for three rows: the stretch widens until all fit",
         {10, 12, 20, 1, 2, 3},
         {3, 4, 5},
         1,
         false,
         {10, 18, 20, 12, 14, 16},
         {1, 2, 3}},
        {"the top of a list of zero ranks renumbers the stretch down to the end",
         {0, 0, 0, 0},
         {2},
         0,
         false,
         {kTop / 5 * 2, kTop / 5 * 3, kTop / 5, kTop / 5 * 4},
         {0}},
        {"a reversed list counts down from the top rank",
         {100, 50, 10},
         {2},
         0,
         true,
         {100, 50, kTop - (kTop / 2 - 50)},
         {0}},
        {"a reversed list between neighbours", {100, 50, 10}, {0}, 3, true, {5, 50, 10}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RankedArray array(c.ranks, c.reverse);
        EXPECT_EQ(array.drop(c.moved, c.location), c.destination);
        EXPECT_EQ(array.ranks, c.expected);
    }
}

TEST(RankControllerTest, RowsAlreadyInPlaceOrWithoutRoomChangeNoRank) {
    // Two adjacent rows dropped just above the row that follows them.
    RankedArray inPlace({1, 2, 3, 4});
    EXPECT_EQ(inPlace.drop({1, 2}, 3), (IndexSet{1, 2}));
    EXPECT_EQ(inPlace.writes, 0);

    // Ranks packed up to the highest rank allowed: nowhere to widen to.
    RankedArray full({0, 1, 2, 3});
    full.controller.setMaxRank(3);
    EXPECT_EQ(full.drop({3}, 1), (IndexSet{3}));
    EXPECT_EQ(full.writes, 0);
    EXPECT_EQ(full.ranks, (Ranks{0, 1, 2, 3}));
}

TEST(RankControllerTest, RanksNearTheTopNeverPassTheLargestRank) {
    // Four rows dropped between ranks 2^63 - 4 and 2^63 - 1: a step of 1 would give the last
    // one 2^63, stored as a negative number that sorts first. The stretch widens instead.
    RankedArray array({1, 2, 3, 4, kTop - 3, kTop});
    EXPECT_EQ(array.drop({0, 1, 2, 3}, 5), (IndexSet{1, 2, 3, 4}));
    const Ranks& r = array.ranks;
    EXPECT_GT(r[4], 0);
    EXPECT_LT(r[4], r[0]);
    EXPECT_TRUE(r[0] < r[1] && r[1] < r[2] && r[2] < r[3]);
    EXPECT_LT(r[3], r[5]);
}

// Every drop, in either direction, leaves the moved rows at the returned destination once the
// array is sorted by rank again, and every rank within its bounds.
TEST(RankControllerTest, RandomDropsLandAtTheirDestination) {
    std::mt19937_64 random(8);
    for (int run = 0; run < 2000; ++run) {
        const bool reverse = run % 2 == 1;
        const std::size_t count = 2 + random() % 12;
        Ranks ranks(count);
        // Small ranks with ties, and sometimes ranks crowded at the top.
        const bool nearTop = random() % 4 == 0;
        for (auto& rank : ranks) {
            rank = nearTop ? kTop - static_cast<std::int64_t>(random() % 8)
                           : static_cast<std::int64_t>(random() % 6);
        }
        std::sort(ranks.begin(), ranks.end());
        if (reverse) {
            std::reverse(ranks.begin(), ranks.end());
        }
        std::vector<std::size_t> picked;
        for (std::size_t i = 0; i < count; ++i) {
            if (random() % 3 == 0) {
                picked.push_back(i);
            }
        }
        if (picked.empty()) {
            picked.push_back(random() % count);
        }
        const IndexSet moved(picked);
        const std::size_t location = random() % (count + 1);
        SCOPED_TRACE("run " + std::to_string(run));

        RankedArray array(ranks, reverse);
        const IndexSet destination = array.drop(moved, location);
        if (destination == moved) {
            continue;
        }
        // Sort stably by rank (ties keep their order, as the creation date keeps them).
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return reverse ? array.ranks[a] > array.ranks[b] : array.ranks[a] < array.ranks[b];
        });
        std::vector<std::size_t> landed;
        for (std::size_t i = 0; i < count; ++i) {
            if (moved.contains(order[i])) {
                landed.push_back(i);
            }
        }
        EXPECT_EQ(IndexSet(landed), destination);
        EXPECT_TRUE(std::is_sorted(landed.begin(), landed.end()));
        for (auto rank : array.ranks) {
            EXPECT_GE(rank, 0);
        }
    }
}

}  // namespace
}  // namespace Quillbox::Testing
