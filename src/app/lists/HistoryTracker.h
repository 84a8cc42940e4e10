// HistoryTracker: a navigation history, as a browser's back and forward: the entries visited and
// which one is selected (-1 for none). Entries compare by ==, so for pointers by identity.
// ListSwitcher builds on it to cycle through display lists.
//
// Not thread-safe; holds copies of its entries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Quillbox {

template <class T>
class HistoryTracker {
  public:
    virtual ~HistoryTracker() = default;

    const std::vector<T>& arrangedObjects() const { return objects_; }
    void setArrangedObjects(std::vector<T> objects) { objects_ = std::move(objects); }
    long selectedIndex() const { return selectedIndex_; }
    virtual void setSelectedIndex(long index) { selectedIndex_ = index; }
    bool allowsDuplicatedNeighbors() const { return allowsDuplicatedNeighbors_; }
    void setAllowsDuplicatedNeighbors(bool allows) { allowsDuplicatedNeighbors_ = allows; }
    bool wrapsAround() const { return wrapsAround_; }
    void setWrapsAround(bool wraps) { wrapsAround_ = wraps; }

    // Drops everything after the selected entry, then appends `object` and selects it (unless it
    // is the selected one and duplicated neighbours are not allowed).
    virtual void navigateForwardToObject(const T& object) {
        if (!allowsDuplicatedNeighbors_ && isSelected(object)) {
            return;
        }
        objects_.resize(static_cast<std::size_t>(selectedIndex_ + 1));
        objects_.push_back(object);
        setSelectedIndex(static_cast<long>(objects_.size()) - 1);
    }
    // Inserts `object` after the selected entry and selects it; with `removeDuplicates` its other
    // occurrences go first.
    virtual void navigateToObject(const T& object, bool removeDuplicates) {
        if (removeDuplicates) {
            selectedIndex_ = removeObjectWithoutChangingSelectedIndex(object);
        }
        objects_.insert(objects_.begin() + (selectedIndex_ + 1), object);
        setSelectedIndex(selectedIndex_ + 1);
    }
    // Removes every occurrence and answers the selected index adjusted for them: less one per
    // removed entry before it, and one more when the selected entry itself went (so possibly -1).
    // The selection itself is left alone.
    long removeObjectWithoutChangingSelectedIndex(const T& object) {
        long adjusted = selectedIndex_;
        for (long index = static_cast<long>(objects_.size()) - 1; index >= 0; --index) {
            if (objects_[static_cast<std::size_t>(index)] == object) {
                if (index <= selectedIndex_) {
                    --adjusted;
                }
                objects_.erase(objects_.begin() + index);
            }
        }
        return adjusted;
    }
    // Removes every occurrence and selects the entry that takes the selected one's place: the
    // one before it, or when there is none the last (wrapping) or the first. With nothing
    // selected, nothing is selected afterwards either: no entry is picked for the user.
    void removeObjectFromHistory(const T& object) {
        const bool hadSelection = selectedIndex_ >= 0;
        const long adjusted = removeObjectWithoutChangingSelectedIndex(object);
        if (objects_.empty() || !hadSelection) {
            setSelectedIndex(-1);
        } else if (adjusted < 0) {
            setSelectedIndex(wrapsAround_ ? static_cast<long>(objects_.size()) - 1 : 0);
        } else {
            setSelectedIndex(adjusted);
        }
    }
    virtual void navigateForward() {
        const long last = static_cast<long>(objects_.size()) - 1;
        if (selectedIndex_ < last) {
            setSelectedIndex(selectedIndex_ + 1);
        } else if (wrapsAround_ && last >= 0) {
            setSelectedIndex(0);
        }
    }
    virtual void navigateBack() {
        if (selectedIndex_ > 0) {
            setSelectedIndex(selectedIndex_ - 1);
        } else if (wrapsAround_ && !objects_.empty()) {
            setSelectedIndex(static_cast<long>(objects_.size()) - 1);
        }
    }

  protected:
    bool isSelected(const T& object) const {
        return selectedIndex_ >= 0 && static_cast<std::size_t>(selectedIndex_) < objects_.size() &&
               objects_[static_cast<std::size_t>(selectedIndex_)] == object;
    }
    // Selects without the side effects of setSelectedIndex overrides.
    void storeSelectedIndex(long index) { selectedIndex_ = index; }

  private:
    std::vector<T> objects_;
    long selectedIndex_ = -1;
    bool allowsDuplicatedNeighbors_ = false;
    bool wrapsAround_ = false;
};

}  // namespace Quillbox
