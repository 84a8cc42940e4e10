#include "tern/sqlite/SQLite.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

#include "tern/Assert.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Tern {

std::unique_ptr<SQLite> SQLite::open(const std::string& path, OpenMode mode) {
    TERN_ASSERT(sqlite3_threadsafe(), "Data/Store/DB/SQLite/SQLite");
    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY
                                                 : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (result != SQLITE_OK) {
        // Without a handle (out of memory) only the result code can say what went wrong.
        std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
        sqlite3_close_v2(db);
        throw Error("Can't open SQLite database at '" + path + "': " + message);
    }
    return std::unique_ptr<SQLite>(new SQLite(db));
}

SQLite::~SQLite() {
    // close_v2 keeps the connection alive until the last statement is finalized instead of
    // failing, so an out-of-order destruction cannot leak the file handle.
    sqlite3_close_v2(db_);
}

std::int64_t SQLite::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message != nullptr ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw Error("Can't execute SQLite statements '" + sql + "': " + text);
    }
    return changes();
}

std::unique_ptr<SQLiteStatement> SQLite::prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db_);
        sqlite3_finalize(statement);
        throw Error("Can't create SQLite statement from '" + sql + "': " + message);
    }
    if (statement == nullptr) {
        // SQLite accepts empty text and bare comments without giving a statement to run.
        throw Error("Can't create SQLite statement from '" + sql + "': no SQL statement in text");
    }
    return std::make_unique<SQLiteStatement>(db_, statement);
}

std::int64_t SQLite::changes() const {
    return sqlite3_changes64(db_);
}

std::int64_t SQLite::lastInsertRowID() const {
    return sqlite3_last_insert_rowid(db_);
}

void SQLite::setBusyTimeout(std::chrono::milliseconds timeout) {
    const auto milliseconds = std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX);
    sqlite3_busy_timeout(db_, static_cast<int>(milliseconds));
}

}  // namespace Tern
