// Change: what the next change of an array controller's arranged objects will be, published by the
// code about to make it so that observers (ArrayObserver, and through it the tables) can animate
// the rows concerned instead of reloading everything. Where the indexes are only known once the
// objects have moved (a new clipping sorted into place), the `observe` handler finds them: the
// observer runs it with the arranged objects before and after the change, ahead of its own blocks.
//
// Changes are shared (std::shared_ptr) between the code that makes one and the observer that reads
// it; make them with make() or a subclass's factory. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "store/ArrangedObjects.h"
#include "store/IndexSet.h"
#include "store/StoredObject.h"

namespace Quillbox {

class Change : public std::enable_shared_from_this<Change> {
  public:
    using ObjectList = StoredObject::ObjectList;
    // Called with the arranged objects and whether the change is still to come (true) or done.
    using Handler = std::function<void(const ArrangedObjects& arrangedObjects, bool before)>;

    // The numbers are those that changes were always stored and reported with.
    enum class Kind : std::int32_t {
        Everything = 1,
        Insertion = 2,
        Removal = 3,
        Replacement = 4,
        Move = 5,
    };

    static std::shared_ptr<Change> make(Kind kind, IndexSet indexes);

    virtual ~Change() = default;
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    Kind kind() const { return kind_; }
    void setKind(Kind kind) { kind_ = kind; }
    // For an insertion, the new indexes; for a removal, replacement or move, the old ones.
    const IndexSet& indexSet() const { return indexSet_; }
    void setIndexSet(IndexSet indexes) { indexSet_ = std::move(indexes); }
    const Handler& observe() const { return observe_; }
    void setObserve(Handler handler) { observe_ = std::move(handler); }

    // Installs an `observe` handler that, in the phase named by `beforeChange`, sets indexSet() to
    // the indexes of `objects` in the arranged objects, scanning from the front when
    // `searchForward` and from the back otherwise (the side where the objects are likely to be).
    // The handler keeps the objects until the change is gone.
    void willFindIndexSetOfObjects(ObjectList objects, bool searchForward, bool beforeChange);

  protected:
    Change(Kind kind, IndexSet indexes) : kind_(kind), indexSet_(std::move(indexes)) {}

  private:
    Kind kind_;
    IndexSet indexSet_;
    Handler observe_;
};

}  // namespace Quillbox
