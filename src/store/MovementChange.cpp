/*
 * Builds move changes and, on request, installs an observe handler that finds where the moved rows
 * went. Before the change the handler records the objects at the source indexes. After the change
 * it looks them up to fill toIndexSet_ and then releases them.
 */
#include "store/MovementChange.h"

namespace Quillbox {

std::shared_ptr<MovementChange> MovementChange::moveFrom(IndexSet from,
                                                         std::optional<IndexSet> to) {
    // The constructor is private, so the object is made with new here rather than make_shared.
    return std::shared_ptr<MovementChange>(new MovementChange(std::move(from), std::move(to)));
}

void MovementChange::willFindToIndexSetAfterChangeViaForwardSearch(bool searchForward) {
    // The handler captures a weak pointer; once the change is gone it does nothing.
    std::weak_ptr<Change> weak = weak_from_this();
    setObserve([weak, searchForward](const ArrangedObjects& arrangedObjects, bool before) {
        auto change = std::static_pointer_cast<MovementChange>(weak.lock());
        // A toIndexSet set in advance, or one already found, is not searched for again.
        if (!change || change->toIndexSet_) {
            return;
        }
        if (before) {
            change->recordMovedObjects(arrangedObjects);
        } else {
            change->findMovedObjects(arrangedObjects, searchForward);
        }
    });
}

void MovementChange::recordMovedObjects(const ArrangedObjects& arrangedObjects) {
    ObjectList moved;
    for (std::size_t index : fromIndexSet()) {
        // Stale row numbers from a view that lags behind must not read past the end.
        if (index < arrangedObjects.count()) {
            moved.push_back(arrangedObjects.objectAt(index));
        }
    }
    movedObjects_ = std::move(moved);
}

void MovementChange::findMovedObjects(const ArrangedObjects& arrangedObjects, bool searchForward) {
    // With no recorded objects, as when only the after-phase ran, toIndexSet stays unknown.
    if (!movedObjects_) {
        return;
    }
    toIndexSet_ = arrangedObjects.indexSetOfObjects(*movedObjects_, searchForward);
    // The moved objects are dropped once their indexes are found.
    movedObjects_.reset();
}

}  // namespace Quillbox
