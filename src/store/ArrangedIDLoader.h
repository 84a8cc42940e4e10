// ArrangedIDLoader: reads the row IDs of a long ordered query a slice at a time, on a connection
// other than the context's, so that the main connection stays free for its reads and saves.
// The rows come from one snapshot of the store: the one taken when the first slice is read, kept
// (as a read transaction) until the last row or the loader's end.
//
// The connection must outlive the loader and run nothing else meanwhile. Used on one thread.
// Failures are thrown as Tern::Error.
#pragma once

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
    // `sql` selects the row ID as its first column.
    ArrangedIDLoader(StoreConnection& connection, const std::string& sql,
                     const std::vector<Value>& parameters);
    ~ArrangedIDLoader();
    ArrangedIDLoader(const ArrangedIDLoader&) = delete;
    ArrangedIDLoader& operator=(const ArrangedIDLoader&) = delete;

    // Appends up to `maxRows` row IDs to `keys`. True once every row is read.
    bool loadSlice(std::size_t maxRows, std::vector<std::int64_t>& keys);

  private:
    // The connection's most recent statement, so it stays in its cache while the loader lives.
    Tern::SQLiteStatement& statement_;
    bool done_ = false;
};

}  // namespace Quillbox
