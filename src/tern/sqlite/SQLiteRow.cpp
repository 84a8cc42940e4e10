/*
 * Reads typed values from the statement's current result row through sqlite3_column_* calls, each
 * accessor first checking the column index against the row's data count. text and blob fetch the
 * pointer before the byte count and return views into SQLite's own buffer, so nothing is copied
 * except by textOrEmpty.
 */
#include "tern/sqlite/SQLiteRow.h"

#include <sqlite3.h>

#include "tern/Assert.h"

namespace Tern {

namespace {
constexpr const char* kSourcePath = "Data/Store/DB/SQLite/SQLiteRow";
}

SQLiteRow::SQLiteRow(sqlite3_stmt* statement) : statement_(statement) {
    TERN_ASSERT(statement, kSourcePath);
}

int SQLiteRow::columnCount() const {
    return sqlite3_data_count(statement_);
}

bool SQLiteRow::isNull(int column) const {
    checkColumn(column);
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string SQLiteRow::textOrEmpty(int column) const {
    auto value = text(column);
    return value ? std::string(*value) : std::string();
}

std::optional<std::string_view> SQLiteRow::text(int column) const {
    checkColumn(column);
    // The pointer must be fetched before the size: asking for the text may convert the value.
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) {
        return std::nullopt;
    }
    // The byte count excludes the terminating zero, so the view covers the text alone; a text with
    // embedded zero bytes keeps its full length.
    const int size = sqlite3_column_bytes(statement_, column);
    return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::span<const std::uint8_t> SQLiteRow::blob(int column) const {
    checkColumn(column);
    const void* bytes = sqlite3_column_blob(statement_, column);
    // A NULL column and a zero-length blob both give a null pointer, so both come back as the same
    // empty span.
    if (bytes == nullptr) {
        return {};
    }
    const int size = sqlite3_column_bytes(statement_, column);
    return {static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size)};
}

std::int64_t SQLiteRow::int64(int column) const {
    checkColumn(column);
    return sqlite3_column_int64(statement_, column);
}

double SQLiteRow::doubleValue(int column) const {
    checkColumn(column);
    return sqlite3_column_double(statement_, column);
}

void SQLiteRow::checkColumn(int column) const {
    // sqlite3_data_count is 0 when the statement is not on a row, so every column fails then; in a
    // row of 3 columns, 0 to 2 pass and 3 fails.
    TERN_ASSERT(column >= 0 && column < columnCount(), kSourcePath);
}

}  // namespace Tern
