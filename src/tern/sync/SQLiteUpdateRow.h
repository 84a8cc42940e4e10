// updateFromSQLiteRow: reads an update back from a row of an update log's Updates table, whose
// columns are, in this order: type, localDataID, globalDataID, creatorID, creatorCount, vc,
// physicalTime, serializedData. NULL texts read as empty, a NULL clock as the empty clock, an
// empty or NULL payload as none. A malformed clock text is thrown as a Tern::Error.
#pragma once

#include <memory>

#include "tern/sqlite/SQLiteRow.h"
#include "tern/sync/Update.h"

namespace Tern::Sync {

std::unique_ptr<Update> updateFromSQLiteRow(const SQLiteRow& row);

}  // namespace Tern::Sync
