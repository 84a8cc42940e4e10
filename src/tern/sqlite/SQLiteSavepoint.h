// Tern::SQLiteSavepoint: an atomic scope that nests. Outside a transaction it begins one (in the
// given mode, Immediate by default, for scopes that write); inside a transaction, whether a
// SQLiteTransaction or an outer savepoint opened it, it sets a savepoint. release() keeps the
// scope's changes (committing them when it began the transaction); otherwise the destructor undoes
// them, and only them: an inner scope that fails leaves the outer scope's earlier changes in place.
//
// Whatever happens, the scope ends exactly once: a COMMIT or RELEASE that fails is rolled back
// before its error is thrown. Scopes on one connection must end in the reverse order of their
// beginning (they are scopes). The connection must outlive the savepoint. Same thread rules as
// Tern::SQLite.
#pragma once

#include "tern/sqlite/SQLiteTransaction.h"

namespace Tern {

class SQLite;

class SQLiteSavepoint {
  public:
    // Throws a Tern::Error when the scope cannot begin (the database is locked).
    explicit SQLiteSavepoint(SQLite& database,
                             SQLiteTransaction::Mode mode = SQLiteTransaction::Mode::Immediate);
    ~SQLiteSavepoint();
    SQLiteSavepoint(const SQLiteSavepoint&) = delete;
    SQLiteSavepoint& operator=(const SQLiteSavepoint&) = delete;

    // Keeps the changes; on failure undoes them and throws the error. May be called once.
    void release();

    // Whether this scope began the transaction (and so its release commits).
    bool isOutermost() const { return isOutermost_; }

  private:
    void rollback() noexcept;

    SQLite& database_;
    bool isOutermost_;
    bool isOpen_ = true;
};

}  // namespace Tern
