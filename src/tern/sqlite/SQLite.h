// Tern::SQLite: one open SQLite database connection, owned; destroying it closes the connection.
// Every failure is thrown as a Tern::Error (code Core) whose message names the operation, the SQL
// text and SQLite's own message, so callers can prefix it and pass it on.
// Threads: a connection, its statements and their rows are used from one thread at a time. The
// library runs in its serialized mode as a safety net only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace Tern {

class SQLiteStatement;

class SQLite {
  public:
    enum class OpenMode {
        // Reads and writes, creating the file when it is missing. ":memory:" opens a private
        // in-memory database.
        ReadWriteCreate,
        // Reads an existing database; every write fails.
        ReadOnly,
    };

    // Throws "Can't open SQLite database at '<path>': <SQLite's message>" on failure.
    static std::unique_ptr<SQLite> open(const std::string& path,
                                        OpenMode mode = OpenMode::ReadWriteCreate);

    ~SQLite();
    SQLite(const SQLite&) = delete;
    SQLite& operator=(const SQLite&) = delete;

    // Runs one or more statements that produce no rows and returns the number of rows changed by
    // the last of them.
    std::int64_t exec(const std::string& sql);

    // Prepares the whole of `sql` as one statement. The statement refers to this connection and
    // must be destroyed before it.
    std::unique_ptr<SQLiteStatement> prepare(const std::string& sql);

    // Rows changed, inserted or deleted by the most recently completed statement.
    std::int64_t changes() const;
    // Row ID of the most recent successful INSERT on this connection (0 if none).
    std::int64_t lastInsertRowID() const;

    // How long a statement waits for another connection's lock before it fails with "database is
    // locked". Zero (the default) fails at once.
    void setBusyTimeout(std::chrono::milliseconds timeout);

    // The raw connection, for what this class does not wrap (registering SQL functions, hooks).
    // Owned by this object.
    sqlite3* handle() const { return db_; }

  private:
    explicit SQLite(sqlite3* db) : db_(db) {}

    sqlite3* db_;
};

}  // namespace Tern
