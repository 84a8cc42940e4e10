/*
 * Fetches or counts every object of one entity with a request that names only the entity. A
 * `Tern::Error` is logged with the entity name and its message and answered as an empty list or
 * zero; any other exception is passed on.
 */
#include "app/model/ObjectContextEntity.h"

#include <string>

#include "platform/Warning.h"
#include "tern/Error.h"

namespace Quillbox {

ObjectContext::ObjectList allOfEntity(ObjectContext& context, std::string_view entityName) {
    try {
        return context.fetch({.entityName = std::string(entityName)});
    } catch (const Tern::Error& error) {
        printWarning("Fetching every " + std::string(entityName) + " failed: " + error.message());
        return {};
    }
}

std::size_t countAllOfEntity(ObjectContext& context, std::string_view entityName) {
    try {
        return context.count({.entityName = std::string(entityName)});
    } catch (const Tern::Error& error) {
        printWarning("Counting every " + std::string(entityName) + " failed: " + error.message());
        return 0;
    }
}

}  // namespace Quillbox
