// IndexSet: a set of positions in an array, kept sorted and without repeats, as change
// announcements and selections name rows. Small sets are the rule (a few selected or moved rows),
// so a sorted vector serves better than a tree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace Quillbox {

class IndexSet {
  public:
    using const_iterator = std::vector<std::size_t>::const_iterator;

    IndexSet() = default;
    IndexSet(std::initializer_list<std::size_t> indexes) : IndexSet(std::vector(indexes)) {}
    explicit IndexSet(std::vector<std::size_t> indexes) : indexes_(std::move(indexes)) {
        std::sort(indexes_.begin(), indexes_.end());
        indexes_.erase(std::unique(indexes_.begin(), indexes_.end()), indexes_.end());
    }
    // first, first + 1, ..., first + count - 1.
    static IndexSet range(std::size_t first, std::size_t count) {
        IndexSet set;
        for (std::size_t i = 0; i < count; ++i) {
            set.indexes_.push_back(first + i);
        }
        return set;
    }

    bool empty() const { return indexes_.empty(); }
    std::size_t size() const { return indexes_.size(); }
    bool contains(std::size_t index) const {
        return std::binary_search(indexes_.begin(), indexes_.end(), index);
    }
    // The smallest and largest index; the set must not be empty.
    std::size_t first() const { return indexes_.front(); }
    std::size_t last() const { return indexes_.back(); }

    void add(std::size_t index) {
        auto place = std::lower_bound(indexes_.begin(), indexes_.end(), index);
        if (place == indexes_.end() || *place != index) {
            indexes_.insert(place, index);
        }
    }

    const_iterator begin() const { return indexes_.begin(); }
    const_iterator end() const { return indexes_.end(); }
    const std::vector<std::size_t>& indexes() const { return indexes_; }

    friend bool operator==(const IndexSet&, const IndexSet&) = default;

  private:
    std::vector<std::size_t> indexes_;
};

}  // namespace Quillbox
