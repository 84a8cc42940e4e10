// ChangeQuery: the changes of one creator read from a change log, in increasing count, payloads
// included. It owns its statement, so several queries can be open on one log at once and none
// disturbs the log's cached statements.
//
// The log must outlive the query. While the query is between its first and last row it holds a
// read of the log open; destroying it ends that read. Failures are thrown as Tern::Error.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sync/Change.h"

namespace Tern::Sync {

class ChangeQuery {
  public:
    // `statement` is already bound; `logPath` names the log in error messages.
    ChangeQuery(std::unique_ptr<SQLiteStatement> statement, std::string logPath);
    virtual ~ChangeQuery();
    ChangeQuery(const ChangeQuery&) = delete;
    ChangeQuery& operator=(const ChangeQuery&) = delete;

    // The next change, or none at the end.
    virtual std::optional<Change> nextChange();

  private:
    std::unique_ptr<SQLiteStatement> statement_;
    std::string logPath_;
};

}  // namespace Tern::Sync
