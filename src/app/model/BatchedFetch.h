// forEachBatch: walks every object of a fetch in row order, a batch at a time, so that work over
// the whole history (one-time upgrades, the clean-up) holds one batch in memory, never the history.
// Each batch is fetched after the one before was handled, resuming after the last row seen: rows
// the handler deleted, or changed so that they no longer match, are simply not met again, and no
// batch costs more than the rows it skips in SQL.
//
// Errors: a failed fetch throws a Tern::Error. Threads: the context's.
#pragma once

#include <cstddef>
#include <functional>

#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

namespace Quillbox {

// Calls `handle` with up to `batchSize` objects at a time matching `request`'s entity and
// predicate (its sort descriptors, limit and offset are ignored), until none are left or `handle`
// answers false. The handler should save what it changed: unsaved objects are judged in memory by
// the next fetch. Objects inserted and not yet saved are met only as far as the batch that first
// reaches them.
void forEachBatch(ObjectContext& context, const FetchRequest& request, std::size_t batchSize,
                  const std::function<bool(const ObjectContext::ObjectList& batch)>& handle);

}  // namespace Quillbox
