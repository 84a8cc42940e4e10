// SortOrder: sort descriptors resolved against an entity, as an in-memory "comes before" test on
// two objects. Fetches use it to merge unsaved objects into SQL results and array controllers use
// it to arrange objects, so both put objects in the same order: ties are broken by object ID in the
// direction of the last descriptor (ascending without one), as the SQL ORDER BY does.
//
// Resolving throws a Tern::Error for a key path the entity lacks, a lazy attribute or a to-many.
// A SortOrder keeps pointers into the entity's model, which must outlive it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "store/KeyPath.h"
#include "store/SortDescriptor.h"
#include "store/Value.h"

namespace Quillbox {

class EntityDescription;
class StoredObject;

class SortOrder {
  public:
    SortOrder(const EntityDescription& entity, std::vector<SortDescriptor> descriptors);

    const std::vector<SortDescriptor>& descriptors() const { return descriptors_; }
    // One per descriptor: its key path resolved (empty for a comparator without one).
    const std::vector<KeyPath>& paths() const { return paths_; }
    // Some descriptor has a comparator with neither a stored key nor a scope, so the order can't
    // be left to SQL.
    bool needsMemory() const { return needsMemory_; }
    // The objects that scoped comparators tell apart (the disjunction of the scopes), if any.
    const std::optional<Predicate>& scope() const { return scope_; }

    // Whether `a` comes before `b`. Loads faults and walks to-ones as needed.
    bool operator()(StoredObject& a, StoredObject& b) const;

    // Where `object` belongs among `count` objects in this order: the index of the first one that
    // comes after it, found by binary search. `objectAt` makes the object at an index; only the
    // few probed ones are made (and loaded, when faults).
    std::size_t placeOf(
        StoredObject& object, std::size_t count,
        const std::function<std::shared_ptr<StoredObject>(std::size_t)>& objectAt) const;

    // The value at the end of `path`, or nil where the chain of to-ones breaks.
    static Value valueAt(StoredObject& object, const KeyPath& path);

  private:
    std::vector<SortDescriptor> descriptors_;
    std::vector<KeyPath> paths_;
    bool needsMemory_ = false;
    std::optional<Predicate> scope_;
};

}  // namespace Quillbox
