// ChangeLog: a SQLite file of Change records and one vector clock. The engine's own log holds the
// latest version of every synced item (at most one data change per global and per local data ID)
// and the base-history changes of every site; a remote-site client keeps a second one as its
// download log, the changes fetched but not yet integrated.
//
// Errors: every operation throws a Tern::Error (code Core) whose message starts with
// "Error with change log at '<path>': ". Statements are prepared once and reused; the per-creator
// query gets a statement of its own so that several can be read side by side.
// Writes that belong together go through inTransaction(), so that a crash or a failure between
// them leaves the log as it was before. Not thread-safe: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/openSQLiteLog.h"
#include "tern/sync/Change.h"
#include "tern/sync/ChangeQuery.h"
#include "tern/sync/VectorClock.h"

namespace Tern::Sync {

class ChangeLog {
  public:
    // Opens the log at `path`, creating it with its two tables when the file is missing, and
    // checks an existing one. The file uses write-ahead logging. Throws "Can't open or create
    // change log ..." on failure.
    explicit ChangeLog(const std::string& path, const SQLiteLogOptions& options = {});
    virtual ~ChangeLog();
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;

    const std::string& path() const { return path_; }

    // The log's clock; empty when none was stored.
    VectorClock vectorClock();
    void setVectorClock(const VectorClock& clock);

    // Every creator that has a change in the log.
    std::set<std::string> allCreatorIDs();
    // The changes of `creatorID` from `count` on (inclusive) or after it, in increasing count.
    std::unique_ptr<ChangeQuery> changesBySiteSince(const std::string& creatorID,
                                                    std::uint64_t count, bool inclusive);
    // The highest count of `creatorID` in the log, 0 when it has none. Read from the index.
    std::uint64_t highestCreatorCount(const std::string& creatorID);

    // Single changes, without payload; none when there is no match.
    std::optional<Change> dataChangeWithGlobalID(const std::string& globalDataID);
    std::optional<Change> dataChangeWithLocalID(const std::string& localDataID);
    std::optional<Change> nearestChangeAfter(const std::string& creatorID, std::uint64_t count);
    std::optional<Change> nearestChangeBefore(const std::string& creatorID, std::uint64_t count);
    // The clock of the base-history change of `creatorID` nearest below `count`, or none.
    std::optional<VectorClock> vcOfNearestBHChangeBefore(const std::string& creatorID,
                                                         std::uint64_t count);

    // Stores `change`, replacing any row with the same creator time, local or global data ID.
    void insertChange(const Change& change);
    // Deleting nothing is not an error.
    void removeDataChange(const std::string& globalDataID);
    void removeBHChange(const std::string& creatorID, std::uint64_t count);
    // A data change by its global ID, a base-history change by its creator time. Any other type
    // is a programming error; rows of unknown types go through removeChangeByCreatorTime().
    void removeChange(const Change& change);
    // Deletes the row with that creator time, whatever its type.
    void removeChangeByCreatorTime(const std::string& creatorID, std::uint64_t count);

    std::optional<std::string> globalIDFromLocalDataID(const std::string& localDataID);
    // The local data ID of the data change for `globalDataID` (none when it has none or there is
    // no such change) and whether that change is a tombstone (false when there is none).
    std::optional<std::string> localIDFromGlobalDataID(const std::string& globalDataID,
                                                       bool& isTombstone);

    // Runs `body` as one atomic scope: kept when it returns, undone when it throws. Scopes nest;
    // an inner scope that fails undoes only its own writes, and the outermost one commits.
    void inTransaction(const std::function<void()>& body);

  protected:
    SQLite& database() { return *database_; }
    // The cached statement for `sql`, prepared on first use. Statements are told apart by the
    // address of their text: pass constants that live as long as the log.
    SQLiteStatement& statement(const char* sql);
    // Runs `body`, giving a thrown error this log's prefix.
    void withPrefix(const std::function<void()>& body);

  private:
    void createOrVerifyTables(bool isNew);
    std::optional<Change> singleChange(const char* sql,
                                       const std::function<void(SQLiteStatement&)>& bind);

    std::string path_;
    std::unique_ptr<SQLite> database_;
    std::map<const char*, std::unique_ptr<SQLiteStatement>> statements_;
};

}  // namespace Tern::Sync
