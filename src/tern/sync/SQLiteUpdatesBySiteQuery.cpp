/*
 * Steps this query's own statement one row per fetchNextUpdate and keeps the decoded update in
 * next_ until nextUpdate takes it; the statement is reset after a failure and on destruction, then
 * handed back through recycle_ for a later query.
 */
#include "tern/sync/SQLiteUpdatesBySiteQuery.h"

#include "tern/sync/SQLiteUpdateRow.h"

namespace Tern::Sync {

SQLiteUpdatesBySiteQuery::SQLiteUpdatesBySiteQuery(std::unique_ptr<SQLiteStatement> statement,
                                                   std::string errorPrefix, Recycle recycle)
    : statement_(std::move(statement)),
      errorPrefix_(std::move(errorPrefix)),
      recycle_(std::move(recycle)) {}

SQLiteUpdatesBySiteQuery::~SQLiteUpdatesBySiteQuery() {
    // A statement left on a row would keep a read transaction open.
    statement_->reset();
    recycle_(std::move(statement_));
}

void SQLiteUpdatesBySiteQuery::fetchNextUpdate(Async::CompletionHandler<bool> handler) {
    // Clearing first means that a fetch finding no row, or failing, reports false and leaves
    // nextUpdate returning null.
    next_.reset();
    ErrorPtr error;
    try {
        if (auto row = statement_->nextRow()) {
            next_ = updateFromSQLiteRow(*row);
        }
    } catch (const Error& caught) {
        // Resetting here leaves no read transaction open after a failed step; the error keeps the
        // caught code under the log's prefix.
        statement_->reset();
        next_.reset();
        error = makeError(errorPrefix_ + caught.message(), caught.code());
    }
    const bool available = next_ != nullptr;
    handler(std::move(error), available);
}

std::unique_ptr<Update> SQLiteUpdatesBySiteQuery::nextUpdate() {
    return std::move(next_);
}

}  // namespace Tern::Sync
