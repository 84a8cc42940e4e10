#include "tern/sqlite/openSQLiteLog.h"

#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Tern {

std::unique_ptr<SQLite> openSQLiteLog(const std::string& path, const SQLiteLogOptions& options) {
    auto database = SQLite::open(path);
    // The timeout first: switching to write-ahead logging itself needs a lock that another
    // process may hold.
    database->setBusyTimeout(options.busyTimeout);
    auto statement = database->prepare("PRAGMA journal_mode = WAL");
    const auto row = statement->nextRow();
    const std::string mode = row && row->text(0) ? std::string(*row->text(0)) : std::string();
    statement->reset();
    if (mode != "wal") {
        // SQLite keeps the old mode where the file system or the path (":memory:") cannot have a
        // write-ahead log; a log shared by processes must not silently run without one.
        throw Error("Can't use write-ahead logging for SQLite log at '" + path +
                    "': journal mode stays '" + mode + "'");
    }
    database->exec(options.synchronous == SQLiteLogOptions::Synchronous::Normal
                       ? "PRAGMA synchronous = NORMAL"
                       : "PRAGMA synchronous = OFF");
    return database;
}

}  // namespace Tern
