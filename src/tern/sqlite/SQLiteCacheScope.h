// Tern::SQLiteCacheScope: a larger page cache for a connection for the length of a scope, for one
// large piece of work (deleting a large part of a store touches every page of several indexes; with
// SQLite's default 2 MB cache each page is read and spilled to the log several times). The cache
// returns to its earlier size when the scope ends, so a connection holds little memory when idle.
// The connection must outlive the scope. Throws a Tern::Error when the size cannot be read.
#pragma once

#include <cstdint>

namespace Tern {

class SQLite;

class SQLiteCacheScope {
  public:
    SQLiteCacheScope(SQLite& database, std::int64_t kibibytes);
    ~SQLiteCacheScope();
    SQLiteCacheScope(const SQLiteCacheScope&) = delete;
    SQLiteCacheScope& operator=(const SQLiteCacheScope&) = delete;

  private:
    SQLite& database_;
    std::int64_t previous_ = 0;
};

}  // namespace Tern
