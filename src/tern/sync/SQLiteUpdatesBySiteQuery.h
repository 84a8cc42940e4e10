// SQLiteUpdatesBySiteQuery: the ranged read of a SQLite update log (updatesBySiteSince). It owns
// its own prepared statement rather than the log's cached one, so that several queries of one log
// can be read side by side and the log can be written between their steps. Rows are read one at a
// time; the statement is finalized with the query. A failure ends the iteration with an error whose
// message carries the log's prefix. The log's connection must outlive the query.
#pragma once

#include <memory>
#include <string>

#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sync/UpdateQuery.h"

namespace Tern::Sync {

class SQLiteUpdatesBySiteQuery final : public UpdateQuery {
  public:
    // `statement` is prepared and bound; `errorPrefix` goes before every error's message.
    SQLiteUpdatesBySiteQuery(std::unique_ptr<SQLiteStatement> statement, std::string errorPrefix);

    void fetchNextUpdate(Async::CompletionHandler<bool> handler) override;
    std::unique_ptr<Update> nextUpdate() override;

  private:
    std::unique_ptr<SQLiteStatement> statement_;
    std::string errorPrefix_;
    std::unique_ptr<Update> next_;
};

}  // namespace Tern::Sync
