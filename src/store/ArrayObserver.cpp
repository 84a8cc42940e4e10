/*
 * Connects to a controller's will-change and did-change signals and turns each pair of
 * notifications into calls of the matching before and after blocks. At the before-notification the
 * pending nextChange is taken as the change under way, its observe handler runs ahead of the
 * blocks, and report picks the block by the change's kind. The after-notification reports that
 * same change and then clears nextChange, unless a block replaced it meanwhile. Without a pending
 * change, the controller's own Change is reported as it arrived.
 */
#include "store/ArrayObserver.h"

#include "store/MovementChange.h"

namespace Quillbox {

ArrayObserver::ArrayObserver(ArrayController& controller)
    : willChange_(controller.arrangedObjectsWillChange().connect(
          [this](const ArrangedObjects& array, const Change& change) {
              arrayWillChange(array, change);
          })),
      didChange_(controller.arrangedObjectsDidChange().connect(
          [this](const ArrangedObjects& array, const Change& change) {
              arrayDidChange(array, change);
          })) {}

void ArrayObserver::arrayWillChange(const ArrangedObjects& array, const Change& reported) {
    changing_ = true;
    // Kept in current_ so that the after-notification reports this same change, even if nextChange
    // is set again between the two notifications.
    current_ = nextChange_;
    if (!current_) {
        report(array, reported, true);
        return;
    }
    // Held by a local too: the handler or a block may replace nextChange.
    std::shared_ptr<Change> change = current_;
    if (Change::Handler handler = change->observe()) {
        handler(array, true);
    }
    report(array, *change, true);
}

void ArrayObserver::arrayDidChange(const ArrangedObjects& array, const Change& reported) {
    // Without a before-notification (an observer made mid-change) the pending change still counts.
    std::shared_ptr<Change> change = changing_ ? current_ : nextChange_;
    changing_ = false;
    current_.reset();
    if (!change) {
        report(array, reported, false);
        return;
    }
    if (Change::Handler handler = change->observe()) {
        handler(array, false);
    }
    report(array, *change, false);
    // A change published for the next change from inside the blocks is left for that one.
    if (nextChange_ == change) {
        // Cleared only after the after-blocks ran, so the handler and the blocks still see the
        // change that is under way.
        nextChange_.reset();
    }
}

void ArrayObserver::report(const ArrangedObjects& array, const Change& change, bool before) const {
    const Block* block = nullptr;
    switch (change.kind()) {
        case Change::Kind::Insertion:
            block = before ? &beforeInsertion_ : &afterInsertion_;
            break;
        case Change::Kind::Removal:
            block = before ? &beforeRemoval_ : &afterRemoval_;
            break;
        case Change::Kind::Replacement:
            block = before ? &beforeReplacement_ : &afterReplacement_;
            break;
        case Change::Kind::Move:
            if (const auto* move = dynamic_cast<const MovementChange*>(&change)) {
                // A copy, so that a block may replace itself.
                MovementBlock movement = before ? beforeMovement_ : afterMovement_;
                if (movement) {
                    // A movement whose destinations are not known yet gets an empty `to`.
                    movement(array, move->fromIndexSet(), move->toIndexSet().value_or(IndexSet()));
                }
                return;
            }
            block = before ? &beforeArrayChange_ : &afterArrayChange_;
            break;
        case Change::Kind::Everything:
        default:
            block = before ? &beforeArrayChange_ : &afterArrayChange_;
            break;
    }
    // The block is copied before the call, so a block that replaces itself is not destroyed while
    // it runs; an unset block is skipped.
    if (Block copy = *block) {
        copy(array, change.indexSet());
    }
}

}  // namespace Quillbox
