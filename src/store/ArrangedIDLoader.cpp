#include "store/ArrangedIDLoader.h"

#include "store/StoreConnection.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox {

ArrangedIDLoader::ArrangedIDLoader(StoreConnection& connection, const std::string& sql,
                                   const std::vector<Value>& parameters)
    : statement_(connection.statement(sql)) {
    StoreConnection::bindAll(statement_, parameters);
}

ArrangedIDLoader::~ArrangedIDLoader() {
    // Ends the read transaction, which would keep the log from being checkpointed.
    statement_.reset();
}

bool ArrangedIDLoader::loadSlice(std::size_t maxRows, std::vector<std::int64_t>& keys) {
    for (std::size_t n = 0; n < maxRows && !done_; ++n) {
        auto row = statement_.nextRow();
        if (!row) {
            done_ = true;
        } else {
            keys.push_back(row->int64(0));
        }
    }
    return done_;
}

}  // namespace Quillbox
