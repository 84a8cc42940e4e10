// ArrayObserver: watches an array controller's arranged objects and tells its blocks, before and
// after each change, what kind of change it is and which indexes it concerns, so that a table can
// animate inserted, removed and moved rows. Every block is optional and gets the arranged objects
// as they are at that moment (read row by row: the controller makes objects only as they are read).
//
// The controller itself only knows what it did (everything rearranged, say); the code that causes a
// change usually knows better (one row moved). That code sets nextChange before it acts; the
// observer then reports that change instead, runs its `observe` handler ahead of the blocks (so the
// handler can find indexes first), and clears nextChange after the after-blocks ran. A change is
// judged once, at its before-notification, so a nextChange set in between does not split one
// change into two kinds. A Move that is not a MovementChange cannot name its destinations and is
// reported as Everything, as is any kind the observer does not know.
//
// Lifetime: the observer disconnects itself when destroyed; the controller must outlive it or the
// observer must be destroyed first. Blocks must not throw. Main thread only.
#pragma once

#include <boost/signals2/connection.hpp>
#include <functional>
#include <memory>

#include "store/ArrayController.h"
#include "store/Change.h"
#include "store/IndexSet.h"

namespace Quillbox {

class ArrayObserver {
  public:
    using ObjectList = StoredObject::ObjectList;
    using Block = std::function<void(const ArrangedObjects& array, const IndexSet& indexes)>;
    using MovementBlock =
        std::function<void(const ArrangedObjects& array, const IndexSet& from, const IndexSet& to)>;

    explicit ArrayObserver(ArrayController& controller);
    ArrayObserver(const ArrayObserver&) = delete;
    ArrayObserver& operator=(const ArrayObserver&) = delete;

    // Kind Everything: the indexes are those the change names, usually none.
    const Block& beforeArrayChange() const { return beforeArrayChange_; }
    void setBeforeArrayChange(Block block) { beforeArrayChange_ = std::move(block); }
    const Block& afterArrayChange() const { return afterArrayChange_; }
    void setAfterArrayChange(Block block) { afterArrayChange_ = std::move(block); }
    const Block& beforeInsertion() const { return beforeInsertion_; }
    void setBeforeInsertion(Block block) { beforeInsertion_ = std::move(block); }
    const Block& afterInsertion() const { return afterInsertion_; }
    void setAfterInsertion(Block block) { afterInsertion_ = std::move(block); }
    const Block& beforeRemoval() const { return beforeRemoval_; }
    void setBeforeRemoval(Block block) { beforeRemoval_ = std::move(block); }
    const Block& afterRemoval() const { return afterRemoval_; }
    void setAfterRemoval(Block block) { afterRemoval_ = std::move(block); }
    const Block& beforeReplacement() const { return beforeReplacement_; }
    void setBeforeReplacement(Block block) { beforeReplacement_ = std::move(block); }
    const Block& afterReplacement() const { return afterReplacement_; }
    void setAfterReplacement(Block block) { afterReplacement_ = std::move(block); }
    // `to` is empty while the destinations are not known yet.
    const MovementBlock& beforeMovement() const { return beforeMovement_; }
    void setBeforeMovement(MovementBlock block) { beforeMovement_ = std::move(block); }
    const MovementBlock& afterMovement() const { return afterMovement_; }
    void setAfterMovement(MovementBlock block) { afterMovement_ = std::move(block); }

    const std::shared_ptr<Change>& nextChange() const { return nextChange_; }
    void setNextChange(std::shared_ptr<Change> change) { nextChange_ = std::move(change); }

  private:
    void arrayWillChange(const ArrangedObjects& array, const Change& reported);
    void arrayDidChange(const ArrangedObjects& array, const Change& reported);
    void report(const ArrangedObjects& array, const Change& change, bool before) const;

    Block beforeArrayChange_;
    Block afterArrayChange_;
    Block beforeInsertion_;
    Block afterInsertion_;
    Block beforeRemoval_;
    Block afterRemoval_;
    Block beforeReplacement_;
    Block afterReplacement_;
    MovementBlock beforeMovement_;
    MovementBlock afterMovement_;

    std::shared_ptr<Change> nextChange_;
    // The nextChange taken at the before-notification of the change under way.
    std::shared_ptr<Change> current_;
    bool changing_ = false;

    boost::signals2::scoped_connection willChange_;
    boost::signals2::scoped_connection didChange_;
};

}  // namespace Quillbox
