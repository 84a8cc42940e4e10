#include "tern/sqlite/SQLiteSavepoint.h"

#include <sqlite3.h>

#include "tern/Assert.h"
#include "tern/sqlite/SQLite.h"

namespace Tern {

namespace {

// Savepoints may share a name: RELEASE and ROLLBACK TO act on the most recent one of that name,
// which is this scope's own as long as scopes end in reverse order.
constexpr const char* savepointName = "tern_savepoint";

bool inTransaction(const SQLite& database) {
    return sqlite3_get_autocommit(database.handle()) == 0;
}

}  // namespace

SQLiteSavepoint::SQLiteSavepoint(SQLite& database, SQLiteTransaction::Mode mode)
    : database_(database), isOutermost_(!inTransaction(database)) {
    if (!isOutermost_) {
        database_.exec(std::string("SAVEPOINT ") + savepointName);
    } else if (mode == SQLiteTransaction::Mode::Immediate) {
        database_.exec("BEGIN IMMEDIATE");
    } else {
        database_.exec("BEGIN DEFERRED");
    }
}

SQLiteSavepoint::~SQLiteSavepoint() {
    if (isOpen_) {
        rollback();
    }
}

void SQLiteSavepoint::release() {
    TERN_ASSERT(isOpen_, "Data/Store/DB/SQLite/SQLiteSavepoint");
    try {
        database_.exec(isOutermost_ ? std::string("COMMIT")
                                    : std::string("RELEASE ") + savepointName);
    } catch (...) {
        rollback();
        throw;
    }
    isOpen_ = false;
}

void SQLiteSavepoint::rollback() noexcept {
    isOpen_ = false;
    // Some errors (a full disk, an I/O error) make SQLite roll back the whole transaction on its
    // own; there is then nothing left to undo.
    if (!inTransaction(database_)) {
        return;
    }
    if (isOutermost_) {
        sqlite3_exec(database_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    // ROLLBACK TO undoes the changes but keeps the savepoint open; RELEASE then removes it.
    const std::string sql =
        std::string("ROLLBACK TO ") + savepointName + "; RELEASE " + savepointName;
    sqlite3_exec(database_.handle(), sql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace Tern
