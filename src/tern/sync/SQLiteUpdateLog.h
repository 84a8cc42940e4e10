// SQLiteUpdateLog: an update log in a SQLite file, the local site's log and the stand-in for a
// remote site's. The file has two tables, VectorClock (one row, rowid 1, the clock in its stored
// text form) and Updates (one row per update; empty texts stored as NULL so that any number of
// base-history updates and of remote updates without a local object can coexist while a
// non-empty local or global data ID stays unique; the primary key makes a creator time unique).
//
// Besides the primary key and the unique IDs, an index on (type, creatorID, creatorCount) finds a
// creator's nearest base-history update without walking its data updates.
//
// The file is opened in write-ahead-log mode with a busy timeout (openSQLiteLog), and every write
// runs in an immediate transaction, so several processes may share one log. On open the stored
// clock is raised to the highest count stored for each of its creators, so a clock that fell
// behind its rows (a file written by an older version) can never make a creator time be reused.
//
// Every asynchronous operation reports failures to its handler as an error whose message starts
// with "SQLite update log at '<path>': " and keeps the failure's code; nothing it does throws.
// Handlers are called before the operation returns. Owns its connection; one thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/openSQLiteLog.h"
#include "tern/sync/UpdateLog.h"

namespace Tern {
class SQLite;
}  // namespace Tern

namespace Tern::Sync {

class SQLiteUpdateLog : public UpdateLog {
  public:
    // Opens or creates the log; throws "Failed to open or create SQLite update log at '<path>': "
    // followed by the reason. The stored clock is raised to cover the log's rows of every creator
    // it names and of `ownSiteID`, the installation's site ID (empty for a log that several sites
    // share), even when the clock has no entry for it: a clock behind the installation's own rows
    // would issue a creator time twice. Creators the clock does not name are left alone, since a
    // raise would hide their earlier updates from the next fetch.
    static std::unique_ptr<SQLiteUpdateLog> open(const std::string& path,
                                                 const SQLiteLogOptions& options = {},
                                                 const std::string& ownSiteID = {});
    ~SQLiteUpdateLog() override;

    void vectorClock(ClockHandler handler) override;
    void setVectorClock(VectorClock clock, Async::Completion handler) override;
    void mergeVectorClock(const VectorClock& clock, ClockHandler handler) override;
    std::unique_ptr<UpdateQuery> updatesBySiteSince(const std::string& creatorID,
                                                    std::uint64_t afterCount,
                                                    std::uint64_t limit) override;
    void dataUpdateWithGlobalID(const std::string& globalDataID, UpdateHandler handler) override;
    void dataUpdateWithLocalID(const std::string& localDataID, UpdateHandler handler) override;
    void nearestUpdateAfter(const std::string& creatorID, std::uint64_t count,
                            UpdateHandler handler) override;
    void nearestUpdateBefore(const std::string& creatorID, std::uint64_t count,
                             UpdateHandler handler) override;
    void nearestBHUpdateBefore(const std::string& creatorID, std::uint64_t count,
                               UpdateHandler handler) override;
    void insertUpdate(const Update& update, Async::Completion handler) override;
    void removeDataUpdate(const std::string& globalDataID, Async::Completion handler) override;
    void removeBHUpdate(const std::string& creatorID, std::uint64_t count,
                        Async::Completion handler) override;
    void setLocalDataID(const std::string& localDataID, const std::string& globalDataID,
                        Async::Completion handler) override;
    void write(Write write, ClockHandler handler) override;
    std::string dump() override;

    virtual SQLite& database();
    const std::string& path() const { return path_; }

  private:
    class Storage;

    SQLiteUpdateLog(std::string path, std::unique_ptr<SQLite> database);

    std::string path_;
    std::unique_ptr<SQLite> database_;
    std::unique_ptr<Storage> storage_;
    // Statements of finished ranged queries, kept for the next ones (preparing one costs more than
    // reading a batch); destroyed before the connection.
    using IdleStatements = std::vector<std::unique_ptr<SQLiteStatement>>;
    std::shared_ptr<IdleStatements> idleRangeStatements_;
};

}  // namespace Tern::Sync
