// SortDescriptor: one key of a fetch's order. A descriptor with a key path (attributes and to-ones,
// optionally through to-ones) sorts in SQL, nil first when ascending. A descriptor with a
// comparator sorts in memory: the comparator receives the two objects (its key path names what it
// reads, for callers that ask which keys an order uses) and answers negative, zero or positive; a
// fetch that has one reads every matching row before it applies its offset and limit, unless one
// of the two escapes below applies.
//
// `storedKey` names a derived column of the entity (see DerivedColumn) that holds, for every row,
// a value whose SQL order is the order of the comparator (or of the key path): SQL then orders by
// that column, and the comparator or key path only orders the objects a fetch judges in memory.
// Keeping the two in agreement is the model's contract.
//
// `scope` says that the comparator tells apart only the few objects matching it: all others
// compare equal among themselves. A fetch then reads the matching objects whole and sorts them in
// memory, lets SQL order the rest by the other descriptors, and merges the two.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "store/Predicate.h"

namespace Quillbox {

class StoredObject;

struct SortDescriptor {
    using Comparator = std::function<int(StoredObject& a, StoredObject& b)>;

    std::string keyPath{};
    bool ascending = true;
    Comparator comparator{};
    std::string storedKey{};
    std::optional<Predicate> scope{};
};

}  // namespace Quillbox
