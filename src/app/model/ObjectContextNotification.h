// changesInNotification: the objects a context notification (objects-did-change or did-save)
// reports as inserted, updated and deleted, less the `ignored` ones (those a sync writer changed on
// behalf of another machine, which must not be recorded as local changes again).
//
// When the notification reports nothing at all, answers false and leaves the three outputs as they
// were. Otherwise replaces each output with its list (in the notification's order) and answers
// whether any of the three is non-empty, so false also when every change was ignored.
// The outputs must not be null.
#pragma once

#include <unordered_set>

#include "store/ContextChanges.h"

namespace Quillbox {

bool changesInNotification(const ContextChanges& notification,
                           ContextChanges::ObjectList* insertedObjects,
                           ContextChanges::ObjectList* updatedObjects,
                           ContextChanges::ObjectList* deletedObjects,
                           const std::unordered_set<const StoredObject*>& ignoredObjects);

}  // namespace Quillbox
