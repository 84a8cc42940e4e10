// ContextChanges: what a context's notification reports. For objects-did-change: the objects
// inserted, updated and deleted since the previous report, with the keys changed in that span. For
// did-save: what the save wrote, after inserted objects got their permanent IDs, with the keys of
// each updated object that the save wrote.
//
// Changes to objects the context has not registered (made by a batch deletion, or merged from
// another context's save) come as IDs only: insertedIDs, updatedIDs (with their keys in
// changedKeysOfIDs) and deletedIDs. Registered objects always come in the object lists; whoever
// keeps object IDs rather than objects applies both.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/ObjectID.h"

namespace Quillbox {

class StoredObject;

struct ContextChanges {
    using ObjectList = std::vector<std::shared_ptr<StoredObject>>;

    ObjectList inserted;
    ObjectList updated;
    ObjectList deleted;
    std::unordered_map<const StoredObject*, std::vector<std::string>> changedKeys;

    std::vector<ObjectID> insertedIDs;
    std::vector<ObjectID> updatedIDs;
    std::vector<ObjectID> deletedIDs;
    std::unordered_map<ObjectID, std::vector<std::string>, ObjectIDHash> changedKeysOfIDs;

    bool isEmpty() const {
        return inserted.empty() && updated.empty() && deleted.empty() && insertedIDs.empty() &&
               updatedIDs.empty() && deletedIDs.empty();
    }

    // The changed keys of an updated object; empty for any other.
    const std::vector<std::string>& keysChanged(const StoredObject& object) const {
        static const std::vector<std::string> none;
        auto found = changedKeys.find(&object);
        return found == changedKeys.end() ? none : found->second;
    }

    // The same changes without the `ignored` objects (those a sync writer made on behalf of
    // another machine, for instance).
    ContextChanges without(const std::unordered_set<const StoredObject*>& ignored) const {
        ContextChanges rest = *this;
        for (auto* list : {&rest.inserted, &rest.updated, &rest.deleted}) {
            std::erase_if(*list, [&](const auto& object) { return ignored.count(object.get()); });
        }
        for (const auto* object : ignored) {
            rest.changedKeys.erase(object);
        }
        return rest;
    }
};

}  // namespace Quillbox
