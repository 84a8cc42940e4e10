// IndexSetSlots: keeps a set of row indexes (a table's expanded rows, say) attached to its rows
// while rows are inserted into or removed from the array around them.
#pragma once

#include "store/IndexSet.h"

namespace Quillbox {

class IndexSetSlots {
  public:
    // Rows were inserted at `inserted`, given as their indexes after the insertion: each index of
    // `set` moves up past the new rows before it. The runs of `inserted` are taken from the first
    // to the last, since each run's indexes already count the runs before it.
    static void insertSlots(IndexSet& set, const IndexSet& inserted);
    // Rows were removed from `removed`, given as their indexes before the removal: indexes among
    // them leave `set`, and those after them move down. The runs are taken from the last to the
    // first, so that each run's indexes are still those of the array it applies to.
    static void removeSlots(IndexSet& set, const IndexSet& removed);
};

}  // namespace Quillbox
