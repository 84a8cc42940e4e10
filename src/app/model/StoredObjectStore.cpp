/*
 * Gives the coordinator's path only when the object still has a context whose store is not held in
 * memory; otherwise gives none.
 */
#include "app/model/StoredObjectStore.h"

#include "store/ObjectContext.h"
#include "store/StoreCoordinator.h"
#include "store/StoredObject.h"

namespace Quillbox {

std::optional<std::string> firstStoreURL(const StoredObject& object) {
    auto context = object.context();
    if (!context || context->coordinator()->isInMemory()) {
        return std::nullopt;
    }
    return context->coordinator()->path();
}

}  // namespace Quillbox
