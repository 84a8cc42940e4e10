#include "store/Change.h"

namespace Quillbox {

std::shared_ptr<Change> Change::make(Kind kind, IndexSet indexes) {
    return std::shared_ptr<Change>(new Change(kind, std::move(indexes)));
}

void Change::willFindIndexSetOfObjects(ObjectList objects, bool searchForward, bool beforeChange) {
    // Weak, because the change owns the handler: a handler copied out and run after the change is
    // gone must not write into freed memory.
    std::weak_ptr<Change> weak = weak_from_this();
    setObserve([weak, objects = std::move(objects), searchForward, beforeChange](
                   const ArrangedObjects& arrangedObjects, bool before) {
        auto change = weak.lock();
        if (change && before == beforeChange) {
            change->setIndexSet(arrangedObjects.indexSetOfObjects(objects, searchForward));
        }
    });
}

}  // namespace Quillbox
