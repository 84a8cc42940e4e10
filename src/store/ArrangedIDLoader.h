// ArrangedIDLoader: reads the row IDs of a long ordered query a slice at a time, on a connection
// other than the context's, so that the main connection stays free for its reads and saves.
// The rows come from one snapshot of the store: the one taken when the first slice is read, kept
// (as a read transaction) until the last row or the loader's end.
//
// A walking query (one that reads every row of an order to judge it in SQL, for searches the
// search index cannot answer) gives each row's ID and whether the row matches; only matching rows
// are kept, but every row read counts towards a slice, so a slice is bounded even when nothing
// matches. A slice also ends when its time budget is spent, since reading a row can take from
// microseconds (a cached index entry) to milliseconds (a text read from disk).
//
// The connection must outlive the loader and run nothing else meanwhile. Used on one thread.
// Failures are thrown as Tern::Error.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "store/Value.h"

namespace Tern {
class SQLiteStatement;
}

namespace Quillbox {

class StoreConnection;

class ArrangedIDLoader {
  public:
    enum class Rows {
        // The query's first column is the row ID of a row to keep.
        AllMatch,
        // The query's first column is a row ID, its second whether the row matches.
        Judged,
    };

    ArrangedIDLoader(StoreConnection& connection, const std::string& sql,
                     const std::vector<Value>& parameters, Rows rows = Rows::AllMatch);
    ~ArrangedIDLoader();
    ArrangedIDLoader(const ArrangedIDLoader&) = delete;
    ArrangedIDLoader& operator=(const ArrangedIDLoader&) = delete;

    // Reads up to `maxRows` rows, or as many as `budget` allows (at least one), and appends the
    // IDs of those that match to `keys`. True once every row is read.
    bool loadSlice(std::size_t maxRows, std::chrono::steady_clock::duration budget,
                   std::vector<std::int64_t>& keys);

  private:
    // The connection's most recent statement, so it stays in its cache while the loader lives.
    Tern::SQLiteStatement& statement_;
    Rows rows_;
    bool done_ = false;
};

}  // namespace Quillbox
