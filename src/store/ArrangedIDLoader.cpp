#include "store/ArrangedIDLoader.h"

#include "store/StoreConnection.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox {

ArrangedIDLoader::ArrangedIDLoader(StoreConnection& connection, const std::string& sql,
                                   const std::vector<Value>& parameters, Rows rows)
    : statement_(connection.statement(sql)), rows_(rows) {
    StoreConnection::bindAll(statement_, parameters);
}

ArrangedIDLoader::~ArrangedIDLoader() {
    // Ends the read transaction, which would keep the log from being checkpointed.
    statement_.reset();
}

bool ArrangedIDLoader::loadSlice(std::size_t maxRows, std::chrono::steady_clock::duration budget,
                                 std::vector<std::int64_t>& keys) {
    // A row of an index in the cache takes about as long as reading the clock, one read from disk
    // a millisecond or more: look at the clock often, but not at every row.
    constexpr std::size_t kRowsBetweenClockReads = 16;
    auto deadline = std::chrono::steady_clock::now() + budget;
    for (std::size_t n = 0; n < maxRows && !done_; ++n) {
        if (n > 0 && n % kRowsBetweenClockReads == 0 &&
            std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        auto row = statement_.nextRow();
        if (!row) {
            done_ = true;
        } else if (rows_ == Rows::AllMatch || row->int64(1) != 0) {
            keys.push_back(row->int64(0));
        }
    }
    return done_;
}

}  // namespace Quillbox
