// ArrangedIDLoader: reads the row IDs of a long ordered query a slice at a time, on a connection of
// its own, so that the main connection stays free for the context's reads and saves in between.
// The rows come from one snapshot of the store: the one taken when the first slice is read, kept
// (as a read transaction) until the last row or the loader's end.
//
// Used on one thread. Failures are thrown as Tern::Error.
#pragma once

#include <cstdint>
#include <memory>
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
    ArrangedIDLoader(std::unique_ptr<StoreConnection> connection, const std::string& sql,
                     const std::vector<Value>& parameters);
    ~ArrangedIDLoader();
    ArrangedIDLoader(const ArrangedIDLoader&) = delete;
    ArrangedIDLoader& operator=(const ArrangedIDLoader&) = delete;

    // Appends up to `maxRows` row IDs to `keys`. True once every row is read.
    bool loadSlice(std::size_t maxRows, std::vector<std::int64_t>& keys);

  private:
    std::unique_ptr<StoreConnection> connection_;
    // The connection's only statement, so it stays cached (and valid) as long as the connection.
    Tern::SQLiteStatement& statement_;
    bool done_ = false;
};

}  // namespace Quillbox
