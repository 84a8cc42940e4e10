// Tern::SQLiteCursor: walks the rows of a statement and resets the statement when the cursor goes
// out of scope, so a loop that stops early, returns or throws leaves no read transaction open.
// The statement must outlive the cursor; while a cursor is in use nothing else steps the
// statement.
//
//     SQLiteCursor cursor(*statement);
//     while (auto row = cursor.next()) { ... }
#pragma once

#include <optional>

#include "tern/sqlite/SQLiteRow.h"

namespace Tern {

class SQLiteStatement;

class SQLiteCursor {
  public:
    // Starts at the first row, whatever the statement was doing before.
    explicit SQLiteCursor(SQLiteStatement& statement);
    ~SQLiteCursor();
    SQLiteCursor(const SQLiteCursor&) = delete;
    SQLiteCursor& operator=(const SQLiteCursor&) = delete;

    // The next row, or none at the end. Throws a Tern::Error when a step fails.
    std::optional<SQLiteRow> next();

  private:
    SQLiteStatement& statement_;
};

}  // namespace Tern
