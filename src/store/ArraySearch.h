// ArraySearch: finding objects in an arranged array, where an object is found by identity (the same
// object of the context), as rows are matched to the objects they show.
//
// The searches over ArrangedObjects read elements one by one (an array controller makes each as a
// fault), so they cost as many reads as the elements they pass, never a copy of the array.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "store/ArrangedObjects.h"
#include "store/IndexSet.h"
#include "store/StoredObject.h"

namespace Quillbox {

class ArraySearch {
  public:
    using ObjectList = StoredObject::ObjectList;
    using ObjectPtr = std::shared_ptr<StoredObject>;
    // An index, or none for "not found".
    using Index = std::optional<std::size_t>;

    // The indexes of the elements of `array` that are `objects`. An object listed n times matches
    // at most n elements, so duplicates in the array are told apart from the side the scan starts:
    // the front when `searchForward`, else the back. The scan stops once every object is matched;
    // objects not in the array are left out.
    static IndexSet indexSetOfObjects(const ObjectList& array, const ObjectList& objects,
                                      bool searchForward);

    // The first (forward) or last element that is `object`.
    static Index indexOfObject(const ArrangedObjects& array, const StoredObject* object,
                               bool searchForward = true);
    static Index lastIndexOfObject(const ArrangedObjects& array, const StoredObject* object) {
        return indexOfObject(array, object, false);
    }
    // Where `object` is now, given where it was: the former index first, then alternately one
    // step further up and down (index + 1, index - 1, index + 2, ...); once one side leaves the
    // array the other goes on alone, so the whole array is covered. Without a former index, or
    // one past the end, the first element that is `object`.
    static Index indexOfObject(const ArrangedObjects& array, const StoredObject* object,
                               Index originallyAt);
    // Every index whose element is `object`.
    static IndexSet indexSetOfObject(const ArrangedObjects& array, const StoredObject* object);

    // The element after `index`: the first for none or an index past the end; past the last, the
    // first when wrapping, else none. None for an empty array. neighborBeforeIndex mirrors it.
    static ObjectPtr neighborAfterIndex(const ArrangedObjects& array, Index index, bool wrapAround);
    static ObjectPtr neighborBeforeIndex(const ArrangedObjects& array, Index index,
                                         bool wrapAround);
};

}  // namespace Quillbox
