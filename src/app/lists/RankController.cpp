#include "app/lists/RankController.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace Quillbox {

std::uint64_t RankController::rankAt(std::size_t index) const {
    const auto rank = getRank_(index);
    return rank < minRank_ ? static_cast<std::uint64_t>(minRank_)
                           : static_cast<std::uint64_t>(rank);
}

IndexSet RankController::updateRanks(std::size_t count, const IndexSet& moved,
                                     std::size_t dropLocation) {
    if (moved.empty() || moved.last() >= count) {
        return moved;
    }
    // The rest are the elements not moved; rest(k) is the index of the k-th of them. Worked out
    // from the few moved indexes, so a drop costs the stretch it renumbers, not the array.
    const std::size_t restCount = count - moved.size();
    auto rest = [&](std::size_t k) {
        std::size_t index = k;
        for (std::size_t m : moved) {
            if (m <= index) {
                ++index;
            }
        }
        return index;
    };
    // Rest elements before the drop: the lower neighbour is rest(below - 1), the upper rest(below).
    std::size_t below = std::min(dropLocation, count);
    for (std::size_t m : moved) {
        if (m < dropLocation) {
            --below;
        }
    }
    const IndexSet destination = IndexSet::range(below, moved.size());
    if (destination == moved) {
        return moved;
    }

    const auto low = static_cast<std::uint64_t>(minRank_);
    const auto high = static_cast<std::uint64_t>(maxRank_);
    // The rank before the first element and after the last, in the array's direction.
    const std::uint64_t frontRank = reverse_ ? high : low;
    const std::uint64_t endRank = reverse_ ? low : high;

    // The stretch to renumber is rest(first) to rest(last - 1) plus the moved elements; the ranks
    // just outside it, lo and hi, bound it.
    std::size_t first = below;
    std::size_t last = below;
    auto boundBefore = [&] { return first > 0 ? rankAt(rest(first - 1)) : frontRank; };
    auto boundAfter = [&] { return last < restCount ? rankAt(rest(last)) : endRank; };

    // The step between new ranks, in the array's direction; none when they do not all fit
    // strictly between lo and hi. Its size uses the spread of whole multiples of n, so that
    // evenly spaced ranks stay multiples where they can.
    auto stepFor = [&](std::uint64_t lo, std::uint64_t hi) -> std::optional<std::uint64_t> {
        const std::uint64_t n = moved.size() + (last - first) + 1;
        const std::uint64_t near = reverse_ ? hi : lo;
        const std::uint64_t far = reverse_ ? lo : hi;
        if (far <= near) {
            return std::nullopt;
        }
        const std::uint64_t step = far / n - near / n;
        // (n - 1) * step <= far, so neither side overflows.
        if (step == 0 || (n - 1) * step >= far - near) {
            return std::nullopt;
        }
        return step;
    };

    auto step = stepFor(boundBefore(), boundAfter());
    while (!step && last < restCount) {
        ++last;
        step = stepFor(boundBefore(), boundAfter());
    }
    while (!step && first > 0) {
        --first;
        step = stepFor(boundBefore(), boundAfter());
    }
    if (!step) {
        return moved;
    }

    // Leaders, then the moved elements, then followers, each in their order.
    std::vector<std::size_t> order;
    for (std::size_t k = first; k < below; ++k) {
        order.push_back(rest(k));
    }
    order.insert(order.end(), moved.begin(), moved.end());
    for (std::size_t k = below; k < last; ++k) {
        order.push_back(rest(k));
    }
    std::uint64_t rank = boundBefore();
    for (std::size_t index : order) {
        rank = reverse_ ? rank - *step : rank + *step;
        setRank_(index, static_cast<std::int64_t>(rank));
    }
    return destination;
}

}  // namespace Quillbox
