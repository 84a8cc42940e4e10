#include "tern/sqlite/SQLiteTransaction.h"

#include <sqlite3.h>

#include "tern/Assert.h"
#include "tern/sqlite/SQLite.h"

namespace Tern {

SQLiteTransaction::SQLiteTransaction(SQLite& database, Mode mode) : database_(database) {
    database_.exec(mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

SQLiteTransaction::~SQLiteTransaction() {
    if (isOpen_) {
        rollback();
    }
}

void SQLiteTransaction::commit() {
    TERN_ASSERT(isOpen_, "Data/Store/DB/SQLite/SQLiteTransaction");
    try {
        database_.exec("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
    isOpen_ = false;
}

void SQLiteTransaction::rollback() noexcept {
    isOpen_ = false;
    // Some errors (a full disk, an I/O error) make SQLite roll back on its own; a second
    // ROLLBACK would only fail.
    if (sqlite3_get_autocommit(database_.handle()) == 0) {
        sqlite3_exec(database_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace Tern
