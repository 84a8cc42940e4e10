// MovementChange: a Change of kind Move. Its indexSet() is where the objects were (fromIndexSet);
// toIndexSet is where they went, given at once or, usually, found after the change: the code that
// re-sorts rows knows which rows it disturbs but not where the sort will put them.
//
// Made with moveFrom(); shared like every Change. Main thread only.
#pragma once

#include <optional>

#include "store/Change.h"

namespace Quillbox {

class MovementChange : public Change {
  public:
    // `to` empty: to be found, see willFindToIndexSetAfterChangeViaForwardSearch.
    static std::shared_ptr<MovementChange> moveFrom(IndexSet from,
                                                    std::optional<IndexSet> to = std::nullopt);

    const IndexSet& fromIndexSet() const { return indexSet(); }
    const std::optional<IndexSet>& toIndexSet() const { return toIndexSet_; }
    void setToIndexSet(std::optional<IndexSet> to) { toIndexSet_ = std::move(to); }
    // The objects being moved, held from before the change until their new places are found.
    const std::optional<ObjectList>& movedObjects() const { return movedObjects_; }

    // Installs an `observe` handler that finds toIndexSet unless it is already known: before the
    // change it takes the objects at fromIndexSet (ignoring indexes past the end of the array),
    // after the change it sets toIndexSet to their new indexes, scanning from the front when
    // `searchForward` and from the back otherwise, and lets the objects go. A moved object that
    // left the array has no new index, so toIndexSet can be smaller than fromIndexSet. Without a
    // before-phase there is nothing to look for and toIndexSet stays unknown.
    void willFindToIndexSetAfterChangeViaForwardSearch(bool searchForward);

  private:
    MovementChange(IndexSet from, std::optional<IndexSet> to)
        : Change(Kind::Move, std::move(from)), toIndexSet_(std::move(to)) {}

    void recordMovedObjects(const ArrangedObjects& arrangedObjects);
    void findMovedObjects(const ArrangedObjects& arrangedObjects, bool searchForward);

    std::optional<IndexSet> toIndexSet_;
    std::optional<ObjectList> movedObjects_;
};

}  // namespace Quillbox
