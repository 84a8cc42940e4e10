// How the change log turns its result rows into changes. The select lists of the change log's
// queries all start with the same columns in the same order:
//   type, creatorID, creatorCount, vc, physicalTime, localDataID, globalDataID, isTombstone
// and the per-creator query adds serializedData.
#pragma once

#include "tern/sqlite/SQLiteRow.h"
#include "tern/sync/Change.h"

namespace Tern::Sync {

// Throws Tern::Error for a stored clock that cannot be read.
Change changeFromRow(const SQLiteRow& row, bool withPayload);

}  // namespace Tern::Sync
