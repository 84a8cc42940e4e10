// ArraySearch: finding objects in an arranged array, where an object is found by identity (the same
// object of the context), as rows are matched to the objects they show.
#pragma once

#include "store/IndexSet.h"
#include "store/StoredObject.h"

namespace Quillbox {

class ArraySearch {
  public:
    using ObjectList = StoredObject::ObjectList;

    // The indexes of the elements of `array` that are `objects`. An object listed n times matches
    // at most n elements, so duplicates in the array are told apart from the side the scan starts:
    // the front when `searchForward`, else the back. The scan stops once every object is matched;
    // objects not in the array are left out.
    static IndexSet indexSetOfObjects(const ObjectList& array, const ObjectList& objects,
                                      bool searchForward);
};

}  // namespace Quillbox
