/*
 * Splits a context notification into its inserted, updated and deleted objects, less the ignored
 * ones, by taking the three lists out of a copy that `ContextChanges::without` makes.
 */
#include "app/model/ObjectContextNotification.h"

#include "tern/Assert.h"

namespace Quillbox {

bool changesInNotification(const ContextChanges& notification,
                           ContextChanges::ObjectList* insertedObjects,
                           ContextChanges::ObjectList* updatedObjects,
                           ContextChanges::ObjectList* deletedObjects,
                           const std::unordered_set<const StoredObject*>& ignoredObjects) {
    TERN_ASSERT(insertedObjects && updatedObjects && deletedObjects,
                "App/Model/ObjectContextNotification");
    // Returns before touching the outputs, so they keep what they held.
    if (notification.isEmpty()) {
        return false;
    }
    // The lists are moved out of this copy, so the notification itself is left unchanged.
    ContextChanges rest = notification.without(ignoredObjects);
    *insertedObjects = std::move(rest.inserted);
    *updatedObjects = std::move(rest.updated);
    *deletedObjects = std::move(rest.deleted);
    return !insertedObjects->empty() || !updatedObjects->empty() || !deletedObjects->empty();
}

}  // namespace Quillbox
