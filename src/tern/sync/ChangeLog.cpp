/*
 * Stores Change rows and one vector clock in a SQLite file. The constructor opens the file,
 * creates or checks the VectorClock and Changes tables and adds the type index. Most operations
 * then run a cached prepared statement inside withPrefix, so that errors carry the log's path.
 * Single-row reads stop at the first row and never load payloads, while changesBySiteSince hands a
 * freshly prepared statement to a ChangeQuery whose columns include the payload. inTransaction
 * wraps several writes in one savepoint.
 */
#include "tern/sync/ChangeLog.h"

#include <sys/stat.h>

#include <limits>

#include "tern/Assert.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLiteCursor.h"
#include "tern/sqlite/SQLiteSavepoint.h"
#include "tern/sqlite/checkUnsignedForSQLite.h"
#include "tern/sqlite/openSQLiteLog.h"
#include "tern/sync/ChangeRows.h"

namespace Tern::Sync {

namespace {

// A single text row: kReplaceClock always writes rowid 1, so setVectorClock overwrites rather than
// adds.
const char* const kCreateVectorClock = "create table VectorClock (vc text not null)";
// creatorID and creatorCount form the key. SQLite's unique columns accept any number of NULLs, so
// changes whose empty IDs bindTextOrNull stores as NULL never collide on them.
const char* const kCreateChanges =
    "create table Changes (type integer not null, creatorID text, creatorCount integer, vc text, "
    "physicalTime integer not null, localDataID text unique, globalDataID text unique, "
    "isTombstone integer, serializedData blob, primary key (creatorID, creatorCount))";

// Finds a creator's nearest base-history change without walking its data changes.
const char* const kCreateTypeIndex =
    "create index if not exists ChangesByTypeAndCreatorTime on Changes (type, creatorID, "
    "creatorCount)";

const char* const kSelectClock = "select vc from VectorClock";
const char* const kReplaceClock = "replace into VectorClock (rowid, vc) values (1, ?)";
const char* const kAllCreators = "select distinct creatorID from Changes";
// max() returns one row even when the creator has no changes, holding NULL then.
const char* const kHighestCount = "select max(creatorCount) from Changes where creatorID = ?";
// The eight shared columns. Single-change reads stop here and never load the payload, while the
// since-queries add serializedData as a ninth column.
#define TERN_CHANGE_COLUMNS                                                               \
    "select type, creatorID, creatorCount, vc, physicalTime, localDataID, globalDataID, " \
    "isTombstone"
const char* const kDataChangeWithGlobalID =
    TERN_CHANGE_COLUMNS " from Changes where type = ? and globalDataID = ?";
const char* const kDataChangeWithLocalID =
    TERN_CHANGE_COLUMNS " from Changes where type = ? and localDataID = ?";
// Strict bounds: the change at `count` itself never matches, and the ordering makes limit 1 yield
// the closest count. E.g. counts 2, 5 and 9 with `count` 5 give 9 here and 2 in
// kNearestChangeBefore.
const char* const kNearestChangeAfter = TERN_CHANGE_COLUMNS
    " from Changes where creatorID = ? and creatorCount > ? order by creatorCount limit 1";
const char* const kNearestChangeBefore = TERN_CHANGE_COLUMNS
    " from Changes where creatorID = ? and creatorCount < ? order by creatorCount desc limit 1";
// The inclusive and exclusive variants differ only in >= versus >; e.g. count 5 over counts 4, 5
// and 6 yields 5 and 6, or only 6.
const char* const kChangesSinceInclusive = TERN_CHANGE_COLUMNS
    ", serializedData from Changes where creatorID = ? and creatorCount >= ? order by "
    "creatorCount";
const char* const kChangesSinceExclusive = TERN_CHANGE_COLUMNS
    ", serializedData from Changes where creatorID = ? and creatorCount > ? order by "
    "creatorCount";
#undef TERN_CHANGE_COLUMNS
// REPLACE deletes every row that clashes on the key or on either unique ID before inserting. One
// insert can therefore drop an older change of the same item that sits under another creator time.
const char* const kInsertChange =
    "replace into Changes (type, creatorID, creatorCount, vc, physicalTime, localDataID, "
    "globalDataID, isTombstone, serializedData) values (?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Data changes are found by global ID alone, base-history changes by their creator time.
const char* const kRemoveDataChange = "delete from Changes where type = ? and globalDataID = ?";
const char* const kRemoveBHChange =
    "delete from Changes where type = ? and creatorID = ? and creatorCount = ?";
const char* const kRemoveByCreatorTime =
    "delete from Changes where creatorID = ? and creatorCount = ?";
const char* const kGlobalIDFromLocalID =
    "select globalDataID from Changes where type = ? and localDataID = ?";
const char* const kLocalIDFromGlobalID =
    "select localDataID, isTombstone from Changes where type = ? and globalDataID = ?";
// Served by the type index; a base-history change with a NULL vc still matches.
const char* const kNearestBHClockBefore =
    "select vc from Changes where type = ? and creatorID = ? and creatorCount < ? order by "
    "creatorCount desc limit 1";

// 2147483647 bytes, the most a signed 32-bit length can state; insertChange refuses anything
// larger before binding.
constexpr std::size_t kMaxPayloadSize = std::numeric_limits<std::int32_t>::max();

// Any stat failure, not only a missing file, counts as absent.
bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Empty strings become NULL, so an empty ID never takes part in the unique constraints.
void bindTextOrNull(SQLiteStatement& statement, int index, const std::string& text) {
    if (text.empty()) {
        statement.bindNull(index);
    } else {
        statement.bindText(index, text);
    }
}

// checkUnsignedForSQLite gets the original unsigned count, since the int64 conversion can't
// represent values above INT64_MAX.
void bindCount(SQLiteStatement& statement, int index, std::uint64_t count) {
    statement.bindInt64(index, static_cast<std::int64_t>(count));
    checkUnsignedForSQLite(count, "creatorCount", statement);
}

}  // namespace

ChangeLog::ChangeLog(const std::string& path, const SQLiteLogOptions& options) : path_(path) {
    // Checked before openSQLiteLog, because the choice between creating and verifying the tables
    // depends on whether the file was there beforehand.
    const bool existed = fileExists(path);
    try {
        database_ = openSQLiteLog(path, options);
        createOrVerifyTables(!existed);
        // Run on every open with "if not exists": an existing file lacking the index gains it, and
        // one that has it is left alone.
        database_->exec(kCreateTypeIndex);
    } catch (Error& error) {
        // Avoids naming the path twice: a message that already contains it gets only the short
        // prefix, while others get the path quoted in the prefix.
        const bool namesPath = error.message().find(path) != std::string::npos;
        error.prefix(namesPath ? "Can't open or create change log: "
                               : "Can't open or create change log at '" + path + "': ");
        // Rethrows the same error object, which now carries the prefix.
        throw;
    }
}

ChangeLog::~ChangeLog() {
    // Statements go before the connection they were prepared on.
    statements_.clear();
}

// A new file gets both tables; an existing one is checked only for the table names, not for their
// columns.
void ChangeLog::createOrVerifyTables(bool isNew) {
    if (isNew) {
        database_->exec(kCreateVectorClock);
        database_->exec(kCreateChanges);
        return;
    }
    try {
        std::set<std::string> tables;
        database_->prepare("select name from sqlite_master where type = 'table'")
            ->execute([&](const SQLiteRow& row, bool&) {
                if (const auto name = row.text(0)) {
                    tables.emplace(*name);
                }
            });
        // The first missing table is reported, and the catch below adds the "Invalid change log: "
        // prefix.
        for (const char* required : {"VectorClock", "Changes"}) {
            if (!tables.contains(required)) {
                throw Error("Missing required table '" + std::string(required) + "'");
            }
        }
    } catch (Error& error) {
        error.prefix("Invalid change log: ");
        throw;
    }
}

SQLiteStatement& ChangeLog::statement(const char* sql) {
    // operator[] inserts an empty slot on first use, which prepare then fills. A prepare that
    // throws leaves the slot empty, so the next call tries again.
    auto& cached = statements_[sql];
    if (!cached) {
        cached = database_->prepare(sql);
    }
    return *cached;
}

// Only Tern::Error is prefixed; other exceptions pass through unchanged.
void ChangeLog::withPrefix(const std::function<void()>& body) {
    try {
        body();
    } catch (Error& error) {
        error.prefix("Error with change log at '" + path_ + "': ");
        throw;
    }
}

VectorClock ChangeLog::vectorClock() {
    VectorClock clock;
    withPrefix([&] {
        // Only the first row is read; a NULL vc leaves the clock empty.
        statement(kSelectClock).execute([&](const SQLiteRow& row, bool& stop) {
            if (const auto text = row.text(0)) {
                clock = *VectorClock::fromString(*text);
            }
            stop = true;
        });
    });
    return clock;
}

void ChangeLog::setVectorClock(const VectorClock& clock) {
    withPrefix([&] {
        SQLiteStatement& replace = statement(kReplaceClock);
        replace.bindText(1, clock.serialized());
        replace.execute();
    });
}

std::set<std::string> ChangeLog::allCreatorIDs() {
    std::set<std::string> creators;
    withPrefix([&] {
        statement(kAllCreators).execute([&](const SQLiteRow& row, bool&) {
            // Rows with a NULL creatorID are skipped.
            if (const auto creator = row.text(0)) {
                creators.emplace(*creator);
            }
        });
    });
    return creators;
}

std::unique_ptr<ChangeQuery> ChangeLog::changesBySiteSince(const std::string& creatorID,
                                                           std::uint64_t count, bool inclusive) {
    std::unique_ptr<ChangeQuery> query;
    withPrefix([&] {
        // Prepared fresh rather than taken from the cache, so the query owns its statement.
        // Because that statement is prepared on this log's connection, the query should not
        // outlive the log.
        auto select =
            database_->prepare(inclusive ? kChangesSinceInclusive : kChangesSinceExclusive);
        select->bindText(1, creatorID);
        bindCount(*select, 2, count);
        query = std::make_unique<ChangeQuery>(std::move(select), path_);
    });
    return query;
}

std::uint64_t ChangeLog::highestCreatorCount(const std::string& creatorID) {
    std::uint64_t highest = 0;
    withPrefix([&] {
        SQLiteStatement& select = statement(kHighestCount);
        select.bindText(1, creatorID);
        select.execute([&](const SQLiteRow& row, bool& stop) {
            // Overwrites the initial 0 with the single row that max() always returns.
            highest = static_cast<std::uint64_t>(row.int64(0));
            stop = true;
        });
    });
    return highest;
}

// The pattern shared by the single-change readers: bind through the caller's function, stop after
// the first row, and build the Change without its payload (the false flag).
std::optional<Change> ChangeLog::singleChange(const char* sql,
                                              const std::function<void(SQLiteStatement&)>& bind) {
    std::optional<Change> change;
    withPrefix([&] {
        SQLiteStatement& select = statement(sql);
        bind(select);
        select.execute([&](const SQLiteRow& row, bool& stop) {
            change = changeFromRow(row, false);
            stop = true;
        });
    });
    return change;
}

std::optional<Change> ChangeLog::dataChangeWithGlobalID(const std::string& globalDataID) {
    return singleChange(kDataChangeWithGlobalID, [&](SQLiteStatement& select) {
        // The type filter keeps base-history rows out of the match.
        select.bindInt64(1, Change::DataChange);
        select.bindText(2, globalDataID);
    });
}

std::optional<Change> ChangeLog::dataChangeWithLocalID(const std::string& localDataID) {
    return singleChange(kDataChangeWithLocalID, [&](SQLiteStatement& select) {
        select.bindInt64(1, Change::DataChange);
        select.bindText(2, localDataID);
    });
}

std::optional<Change> ChangeLog::nearestChangeAfter(const std::string& creatorID,
                                                    std::uint64_t count) {
    return singleChange(kNearestChangeAfter, [&](SQLiteStatement& select) {
        select.bindText(1, creatorID);
        bindCount(select, 2, count);
    });
}

std::optional<Change> ChangeLog::nearestChangeBefore(const std::string& creatorID,
                                                     std::uint64_t count) {
    return singleChange(kNearestChangeBefore, [&](SQLiteStatement& select) {
        select.bindText(1, creatorID);
        bindCount(select, 2, count);
    });
}

std::optional<VectorClock> ChangeLog::vcOfNearestBHChangeBefore(const std::string& creatorID,
                                                                std::uint64_t count) {
    std::optional<VectorClock> clock;
    withPrefix([&] {
        SQLiteStatement& select = statement(kNearestBHClockBefore);
        select.bindInt64(1, Change::BaseHistoryChange);
        select.bindText(2, creatorID);
        bindCount(select, 3, count);
        select.execute([&](const SQLiteRow& row, bool& stop) {
            const auto text = row.text(0);
            // A matching row with a NULL vc yields an empty clock, not none, so callers can still
            // tell a found change from no base-history change.
            clock = text ? *VectorClock::fromString(*text) : VectorClock();
            stop = true;
        });
    });
    return clock;
}

void ChangeLog::insertChange(const Change& change) {
    withPrefix([&] {
        const auto& payload = change.serializedData();
        // Checked before any binding, so a refused payload leaves the cached statement untouched.
        if (payload && payload->length() > kMaxPayloadSize) {
            throw Error("Can't insert change with over-sized serialized data of " +
                        std::to_string(payload->length()) + " bytes");
        }
        SQLiteStatement& insert = statement(kInsertChange);
        // The binding order follows the column list of kInsertChange.
        insert.bindInt64(1, change.type());
        bindTextOrNull(insert, 2, change.creatorTime().siteID());
        bindCount(insert, 3, change.creatorTime().count());
        // A clock whose serialized text is empty is stored as NULL.
        bindTextOrNull(insert, 4, change.vectorClock().serialized());
        insert.bindInt64(5, static_cast<std::int64_t>(change.physicalTime()));
        bindTextOrNull(insert, 6, change.localDataID());
        bindTextOrNull(insert, 7, change.globalDataID());
        // Stored as 0 or 1.
        insert.bindInt64(8, change.isTombstone() ? 1 : 0);
        if (payload) {
            insert.bindBlob(9, payload->bytes(), payload->length(),
                            SQLiteStatement::Binding::Referenced);
        } else {
            insert.bindNull(9);
        }
        insert.execute();
        // The payload is referenced, not copied: it must not stay bound beyond this call.
        insert.bindNull(9);
        // changes() counts the rows affected by the last run. Zero means no row was written, and
        // this is thrown inside withPrefix so it gets the log's prefix.
        if (insert.changes() == 0) {
            throw Error("No change was inserted/replaced by SQLite statement '" + insert.sql() +
                        "'");
        }
    });
}

void ChangeLog::removeDataChange(const std::string& globalDataID) {
    withPrefix([&] {
        SQLiteStatement& remove = statement(kRemoveDataChange);
        remove.bindInt64(1, Change::DataChange);
        remove.bindText(2, globalDataID);
        remove.execute();
    });
}

void ChangeLog::removeBHChange(const std::string& creatorID, std::uint64_t count) {
    withPrefix([&] {
        SQLiteStatement& remove = statement(kRemoveBHChange);
        remove.bindInt64(1, Change::BaseHistoryChange);
        remove.bindText(2, creatorID);
        bindCount(remove, 3, count);
        remove.execute();
    });
}

void ChangeLog::removeChange(const Change& change) {
    // Dispatches by type, since the two kinds are keyed differently.
    switch (change.type()) {
        case Change::DataChange:
            removeDataChange(change.globalDataID());
            return;
        case Change::BaseHistoryChange:
            removeBHChange(change.creatorTime().siteID(), change.creatorTime().count());
            return;
    }
    // Reached only when the type matches neither case, such as an integer value outside the enum.
    TERN_ASSERT(false && "Unsupported change type", "Sync/ChangeLog");
}

void ChangeLog::removeChangeByCreatorTime(const std::string& creatorID, std::uint64_t count) {
    withPrefix([&] {
        // No type filter, unlike removeBHChange, so any row at that creator time goes.
        SQLiteStatement& remove = statement(kRemoveByCreatorTime);
        remove.bindText(1, creatorID);
        bindCount(remove, 2, count);
        remove.execute();
    });
}

std::optional<std::string> ChangeLog::globalIDFromLocalDataID(const std::string& localDataID) {
    std::optional<std::string> globalID;
    withPrefix([&] {
        SQLiteStatement& select = statement(kGlobalIDFromLocalID);
        select.bindInt64(1, Change::DataChange);
        select.bindText(2, localDataID);
        select.execute([&](const SQLiteRow& row, bool& stop) {
            if (const auto text = row.text(0)) {
                globalID = std::string(*text);
            }
            stop = true;
        });
    });
    return globalID;
}

std::optional<std::string> ChangeLog::localIDFromGlobalDataID(const std::string& globalDataID,
                                                              bool& isTombstone) {
    std::optional<std::string> localID;
    // Reset first, so that it reads false when no row matches.
    isTombstone = false;
    withPrefix([&] {
        SQLiteStatement& select = statement(kLocalIDFromGlobalID);
        select.bindInt64(1, Change::DataChange);
        select.bindText(2, globalDataID);
        select.execute([&](const SQLiteRow& row, bool& stop) {
            if (const auto text = row.text(0)) {
                localID = std::string(*text);
            }
            // Read even when the local ID is NULL.
            isTombstone = row.int64(1) != 0;
            stop = true;
        });
    });
    return localID;
}

void ChangeLog::inTransaction(const std::function<void()>& body) {
    std::optional<SQLiteSavepoint> scope;
    // The savepoint opens inside withPrefix, so opening errors get the prefix. body runs outside
    // it, so this method does not prefix body's errors.
    withPrefix([&] { scope.emplace(*database_); });
    // If body throws, release is never reached and the savepoint is destroyed without being
    // released.
    body();
    withPrefix([&] { scope->release(); });
}

}  // namespace Tern::Sync
