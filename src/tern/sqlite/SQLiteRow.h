// Tern::SQLiteRow: a view of the current result row of a statement. It owns nothing and is valid
// only until that statement is stepped again, reset or destroyed; the texts and blobs it returns
// live just as long. Columns count from 0; a column outside the row is a programming error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace Tern {

class SQLiteRow {
  public:
    // `statement` must be positioned on a row.
    explicit SQLiteRow(sqlite3_stmt* statement);

    int columnCount() const;
    bool isNull(int column) const;

    // The column as UTF-8 text, or none for SQL NULL. The text is followed by a zero byte.
    std::optional<std::string_view> text(int column) const;
    // The column as a copied string, empty for SQL NULL (for tables that store empty texts as
    // NULL).
    std::string textOrEmpty(int column) const;
    // The column's bytes; empty for NULL and for an empty blob.
    std::span<const std::uint8_t> blob(int column) const;
    // The column as a signed 64-bit integer; 0 for NULL.
    std::int64_t int64(int column) const;
    // The column as a double; 0.0 for NULL.
    double doubleValue(int column) const;

  private:
    void checkColumn(int column) const;

    sqlite3_stmt* statement_;
};

}  // namespace Tern
