// SQLiteUpdatesBySiteQuery: the ranged read of a SQLite update log (updatesBySiteSince). It has a
// prepared statement of its own, shared with no other live query, so that several queries of one
// log can be read side by side and the log can be written between their steps. Rows are read one
// at a time; when the query is destroyed its statement is reset and handed to `recycle` for reuse.
// A failure ends the iteration with an error whose message carries the log's prefix. The log's
// connection must outlive the query.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sync/UpdateQuery.h"

namespace Tern::Sync {

class SQLiteUpdatesBySiteQuery final : public UpdateQuery {
  public:
    using Recycle = std::function<void(std::unique_ptr<SQLiteStatement> statement)>;

    // `statement` is prepared and bound; `errorPrefix` goes before every error's message.
    SQLiteUpdatesBySiteQuery(std::unique_ptr<SQLiteStatement> statement, std::string errorPrefix,
                             Recycle recycle);
    ~SQLiteUpdatesBySiteQuery() override;

    void fetchNextUpdate(Async::CompletionHandler<bool> handler) override;
    std::unique_ptr<Update> nextUpdate() override;

  private:
    std::unique_ptr<SQLiteStatement> statement_;
    std::string errorPrefix_;
    Recycle recycle_;
    std::unique_ptr<Update> next_;
};

}  // namespace Tern::Sync
