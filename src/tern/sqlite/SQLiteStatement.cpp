#include "tern/sqlite/SQLiteStatement.h"

#include <sqlite3.h>

#include <charconv>

#include "tern/Error.h"

namespace Tern {

namespace {

sqlite3_destructor_type destructorFor(SQLiteStatement::Binding binding) {
    return binding == SQLiteStatement::Binding::Copied ? SQLITE_TRANSIENT : SQLITE_STATIC;
}

// SQLite binds NULL for a null pointer, even with a length of zero; an empty text or blob must
// stay empty, so it gets a pointer to a static byte instead.
const char* nonNull(const void* bytes) {
    static const char empty = 0;
    return bytes != nullptr ? static_cast<const char*>(bytes) : &empty;
}

// Resets a statement on every way out of a scope, including exceptions.
class ResetOnExit {
  public:
    explicit ResetOnExit(SQLiteStatement& statement) : statement_(statement) {}
    ~ResetOnExit() { statement_.reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

  private:
    SQLiteStatement& statement_;
};

}  // namespace

SQLiteStatement::SQLiteStatement(sqlite3* connection, sqlite3_stmt* statement)
    : connection_(connection), statement_(statement) {}

SQLiteStatement::~SQLiteStatement() {
    sqlite3_finalize(statement_);
}

void SQLiteStatement::bindText(int index, std::string_view text, Binding binding) {
    resetIfNeeded();
    const int result = sqlite3_bind_text64(statement_, index, nonNull(text.data()), text.size(),
                                           destructorFor(binding), SQLITE_UTF8);
    checkBind(result, index, "'" + std::string(text) + "'");
}

void SQLiteStatement::bindBlob(int index, const void* bytes, std::size_t size, Binding binding) {
    resetIfNeeded();
    const int result =
        sqlite3_bind_blob64(statement_, index, nonNull(bytes), size, destructorFor(binding));
    checkBind(result, index, "blob of " + std::to_string(size) + " bytes");
}

void SQLiteStatement::bindInt64(int index, std::int64_t value) {
    resetIfNeeded();
    checkBind(sqlite3_bind_int64(statement_, index, value), index, std::to_string(value));
}

void SQLiteStatement::bindDouble(int index, double value) {
    resetIfNeeded();
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    checkBind(sqlite3_bind_double(statement_, index, value), index, std::string(text, end));
}

void SQLiteStatement::bindNull(int index) {
    resetIfNeeded();
    checkBind(sqlite3_bind_null(statement_, index), index, "NULL");
}

void SQLiteStatement::execute(const RowHandler& handler) {
    resetIfNeeded();
    isReset_ = false;
    ResetOnExit resetOnExit(*this);
    while (true) {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_DONE) {
            return;
        }
        if (result != SQLITE_ROW || !handler) {
            throw Error("Can't execute SQLite statement '" + sql() + "': " + errorMessage(result));
        }
        bool stop = false;
        handler(SQLiteRow(statement_), stop);
        if (stop) {
            return;
        }
    }
}

std::optional<SQLiteRow> SQLiteStatement::nextRow() {
    isReset_ = false;
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return SQLiteRow(statement_);
    }
    if (result == SQLITE_DONE) {
        reset();
        return std::nullopt;
    }
    std::string message =
        "Can't do next step of SQLite statement '" + sql() + "': " + errorMessage(result);
    reset();
    throw Error(std::move(message));
}

void SQLiteStatement::reset() noexcept {
    // A failed last step makes sqlite3_reset repeat its error; the statement is reset all the
    // same, and the step has already reported it.
    sqlite3_reset(statement_);
    isReset_ = true;
}

std::string SQLiteStatement::sql() const {
    const char* text = sqlite3_sql(statement_);
    return text != nullptr ? text : "(unknown)";
}

std::int64_t SQLiteStatement::changes() const {
    return sqlite3_changes64(connection_);
}

void SQLiteStatement::resetIfNeeded() noexcept {
    if (!isReset_) {
        reset();
    }
}

void SQLiteStatement::checkBind(int result, int index, const std::string& what) {
    if (result != SQLITE_OK) {
        throw Error("Can't bind " + what + " to parameter " + std::to_string(index) +
                    " in SQLite statement '" + sql() + "': " + errorMessage(result));
    }
}

std::string SQLiteStatement::errorMessage(int result) const {
    // A row where none was expected is no error of SQLite's, so the connection has no message
    // for it; the result code's own text says what happened.
    if (result == SQLITE_ROW || result == SQLITE_DONE) {
        return sqlite3_errstr(result);
    }
    return sqlite3_errmsg(connection_);
}

}  // namespace Tern
