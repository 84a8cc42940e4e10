// allOfEntity / countAllOfEntity: every object of one entity in a context, or how many there are,
// counting the context's unsaved inserts and deletions. A fetch that fails (an entity the model
// does not have, a store that cannot be read) is logged and counts as none, because the callers
// (upgrades, clean-ups, statistics) have nothing better to do with the failure than skip the work.
//
// Threads: the context's own, as for any use of it.
#pragma once

#include <cstddef>
#include <string_view>

#include "store/ObjectContext.h"

namespace Quillbox {

ObjectContext::ObjectList allOfEntity(ObjectContext& context, std::string_view entityName);
std::size_t countAllOfEntity(ObjectContext& context, std::string_view entityName);

}  // namespace Quillbox
