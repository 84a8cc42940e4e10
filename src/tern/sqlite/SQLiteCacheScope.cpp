#include "tern/sqlite/SQLiteCacheScope.h"

#include <string>

#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Tern {

SQLiteCacheScope::SQLiteCacheScope(SQLite& database, std::int64_t kibibytes) : database_(database) {
    database_.prepare("PRAGMA cache_size")->execute([&](const SQLiteRow& row, bool&) {
        previous_ = row.int64(0);
    });
    // A negative size counts kibibytes rather than pages.
    database_.exec("PRAGMA cache_size = " + std::to_string(-kibibytes));
}

SQLiteCacheScope::~SQLiteCacheScope() {
    try {
        database_.exec("PRAGMA cache_size = " + std::to_string(previous_));
    } catch (const Error&) {
        // The larger cache stays; it only costs memory.
    }
}

}  // namespace Tern
