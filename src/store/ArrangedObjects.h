// ArrangedObjects: read access to an array of objects as a view shows it, row by row, without
// asking for the whole array at once: an array controller makes its objects only as they are read.
// Change announcements and array observers are handed one of these. ObjectArray is the plain one,
// over a list of objects.
//
// Reading may make objects (as faults) in the array's context. Main thread only.
#pragma once

#include <cstddef>
#include <memory>

#include "store/IndexSet.h"
#include "store/StoredObject.h"

namespace Quillbox {

class ArrangedObjects {
  public:
    using ObjectList = StoredObject::ObjectList;

    virtual ~ArrangedObjects() = default;

    virtual std::size_t count() const = 0;
    // The object at `index`, which must be below count().
    virtual std::shared_ptr<StoredObject> objectAt(std::size_t index) const = 0;
    // The indexes of the elements that are `objects` (by identity). An object listed n times
    // matches at most n elements, told apart from the side the search starts: the front when
    // `searchForward`, else the back. Objects not in the array are left out.
    virtual IndexSet indexSetOfObjects(const ObjectList& objects, bool searchForward) const = 0;

    // The objects at first, first + 1, ... up to `count` of them, ending at the end of the array.
    ObjectList objects(std::size_t first, std::size_t count) const {
        ObjectList result;
        for (std::size_t index = first; index < this->count() && index - first < count; ++index) {
            result.push_back(objectAt(index));
        }
        return result;
    }
    ObjectList allObjects() const { return objects(0, count()); }
};

}  // namespace Quillbox
