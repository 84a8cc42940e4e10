// StoreChanges: what one committed save (or batch deletion) of a context changed in the store, by
// object ID, as the other contexts of the same coordinator learn it: the rows inserted, the rows
// updated with the names of the properties written, and the rows deleted. All IDs are permanent.
// Immutable once handed over, so that contexts on other threads can share one copy.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "store/ObjectID.h"

namespace Quillbox {

struct StoreChanges {
    std::vector<ObjectID> inserted;
    std::vector<ObjectID> updated;
    std::vector<ObjectID> deleted;
    std::unordered_map<ObjectID, std::vector<std::string>, ObjectIDHash> changedKeys;

    bool isEmpty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
};

}  // namespace Quillbox
