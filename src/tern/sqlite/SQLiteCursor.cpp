/*
 * Resets the statement when the cursor is made and when it is destroyed, so each walk starts at
 * the first row.
 */
#include "tern/sqlite/SQLiteCursor.h"

#include "tern/sqlite/SQLiteStatement.h"

namespace Tern {

SQLiteCursor::SQLiteCursor(SQLiteStatement& statement) : statement_(statement) {
    statement_.reset();
}

SQLiteCursor::~SQLiteCursor() {
    statement_.reset();
}

std::optional<SQLiteRow> SQLiteCursor::next() {
    return statement_.nextRow();
}

}  // namespace Tern
