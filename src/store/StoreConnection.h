// StoreConnection: one context's connection to the store file, with its prepared statements kept
// for reuse (the most recently used ones, keyed by SQL text), and the binding of store values.
// Used from one thread at a time, like the context that owns it.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/Value.h"

namespace Tern {
class SQLite;
class SQLiteStatement;
}  // namespace Tern

namespace Quillbox {

class StoreConnection {
  public:
    explicit StoreConnection(std::unique_ptr<Tern::SQLite> database);
    ~StoreConnection();

    Tern::SQLite& database() { return *database_; }

    // The prepared statement for `sql`, prepared on first use. A statement must be run to its end
    // (or reset) before the next call may hand out, and so reuse, the same statement.
    Tern::SQLiteStatement& statement(const std::string& sql);

    // Binds `value` as its stored form: integers for booleans, integers and object IDs (their row
    // IDs), doubles for doubles and dates (seconds since 1970), text, blobs, NULL for nil.
    static void bind(Tern::SQLiteStatement& statement, int index, const Value& value);
    static void bindAll(Tern::SQLiteStatement& statement, const std::vector<Value>& values);

  private:
    static constexpr std::size_t capacity = 256;

    std::unique_ptr<Tern::SQLite> database_;
    // Most recently used first.
    std::list<std::pair<std::string, std::unique_ptr<Tern::SQLiteStatement>>> statements_;
    std::unordered_map<std::string, decltype(statements_)::iterator> index_;
};

}  // namespace Quillbox
