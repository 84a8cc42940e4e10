// ObjectArray: ArrangedObjects over a list of objects held in memory (a handful of rows, or a
// test's array). Holds the objects it is given.
#pragma once

#include "store/ArrangedObjects.h"
#include "store/ArraySearch.h"

namespace Quillbox {

class ObjectArray : public ArrangedObjects {
  public:
    explicit ObjectArray(ObjectList objects) : objects_(std::move(objects)) {}

    std::size_t count() const override { return objects_.size(); }
    std::shared_ptr<StoredObject> objectAt(std::size_t index) const override {
        return objects_.at(index);
    }
    IndexSet indexSetOfObjects(const ObjectList& objects, bool searchForward) const override {
        return ArraySearch::indexSetOfObjects(objects_, objects, searchForward);
    }

  private:
    ObjectList objects_;
};

}  // namespace Quillbox
