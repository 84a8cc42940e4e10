// Tern::SQLiteStatement: one prepared statement, owned and finalized on destruction. It refers to
// the connection it was prepared on, which must outlive it.
//
// Reuse without explicit resets: before every bind and every execute a statement that has been
// stepped is reset first (its other bound values stay in place), so a cached statement can simply
// be bound and run again.
//
// No read left open: a statement that is still positioned on a row keeps a read transaction open,
// which stops other connections from checkpointing the write-ahead log. Therefore
//   - execute() always leaves the statement reset, whether it ran to the end, the handler set the
//     stop flag, the handler threw or a step failed;
//   - nextRow() resets the statement when it reaches the end or fails; a caller that stops earlier
//     must call reset(), or iterate through a SQLiteCursor, which does that when it goes out of
//     scope.
//
// Parameter indexes count from 1, result columns from 0. Every failure throws a Tern::Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tern/sqlite/SQLiteRow.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Tern {

class SQLiteStatement {
  public:
    // Whether a bound text or blob is copied (the safe default) or referenced in place. A caller
    // that chooses Referenced must keep the bytes alive and unchanged for as long as the statement
    // may be stepped with that binding: until the parameter is bound again or the statement is
    // destroyed (a reset keeps bound values).
    enum class Binding { Copied, Referenced };

    // Called for every result row; setting `stop` ends the execution after this row. The row is
    // valid only during the call.
    using RowHandler = std::function<void(const SQLiteRow& row, bool& stop)>;

    // Takes ownership of `statement`, prepared on `connection`. Use SQLite::prepare.
    SQLiteStatement(sqlite3* connection, sqlite3_stmt* statement);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    void bindText(int index, std::string_view text, Binding binding = Binding::Copied);
    void bindBlob(int index, const void* bytes, std::size_t size,
                  Binding binding = Binding::Copied);
    void bindInt64(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindNull(int index);

    // Steps until the statement is done. Without a handler a result row is an error.
    void execute(const RowHandler& handler = nullptr);

    // Steps once: the next row, or none when the statement is done (it is then reset). The row is
    // valid until the statement is stepped, reset or destroyed.
    std::optional<SQLiteRow> nextRow();

    // Ends the current execution, keeping the bound values. Never fails.
    void reset() noexcept;

    // The SQL text, or "(unknown)" when SQLite cannot give it.
    std::string sql() const;

    // Rows changed, inserted or deleted by the most recently completed statement on the
    // connection.
    std::int64_t changes() const;

    // The raw statement, owned by this object.
    sqlite3_stmt* handle() const { return statement_; }

  private:
    void resetIfNeeded() noexcept;
    void checkBind(int result, int index, const std::string& what);
    std::string errorMessage(int result) const;

    sqlite3* connection_;
    sqlite3_stmt* statement_;
    bool isReset_ = true;
};

}  // namespace Tern
