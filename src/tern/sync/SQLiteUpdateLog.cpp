/*
 * Keeps an update log in a SQLite file, in two tables: VectorClock holds a single clock row, and
 * Updates is keyed by creator time. Storage does all the synchronous SQL with one prepared
 * statement cached per SQL text and throws Tern::Error. The public methods run it through
 * attempt(), then call their handler right away with either an error or the result. open() creates
 * or checks the tables, then adds the base-history index and raises the clock to the counts
 * stored, all in one savepoint. write() applies an expectation check, a removal, an insert and a
 * clock merge as one savepoint, pruning base-history updates through BHUpdateRemover.
 */
#include "tern/sync/SQLiteUpdateLog.h"

#include <filesystem>
#include <limits>
#include <set>
#include <vector>

#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteCursor.h"
#include "tern/sqlite/SQLiteSavepoint.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/checkUnsignedForSQLite.h"
#include "tern/sync/BHUpdateRemover.h"
#include "tern/sync/SQLiteUpdateRow.h"
#include "tern/sync/SQLiteUpdatesBySiteQuery.h"

namespace Tern::Sync {

namespace {

// Holds at most one row, since replaceClock always writes rowid 1.
constexpr const char* createVectorClockTable = "create table VectorClock (vc text not null)";
// Empty IDs are stored as NULL by bindTextOrNull, so the unique ID columns can hold many updates
// that have no such ID.
constexpr const char* createUpdatesTable =
    "create table Updates (type integer not null, localDataID text unique, globalDataID text "
    "unique, creatorID text, creatorCount integer, vc text, physicalTime integer not null, "
    "serializedData blob, primary key (creatorID, creatorCount))";

// Lets nearestBHUpdateBefore find a creator's base-history update without walking all of the
// creator's data updates since (the primary key alone would). Created on every open, so that logs
// made before it get it too.
constexpr const char* createBHIndex =
    "create index if not exists UpdatesByTypeAndCreator on Updates (type, creatorID, "
    "creatorCount)";

// Every select shares this column list and order, so updateFromSQLiteRow reads each of their rows.
#define UPDATE_COLUMNS                                                                    \
    "select type, localDataID, globalDataID, creatorID, creatorCount, vc, physicalTime, " \
    "serializedData from Updates"

constexpr const char* selectClock = "select vc from VectorClock";
// Overwrites row 1, or creates it when the table is empty.
constexpr const char* replaceClock = "replace into VectorClock (rowid, vc) values (1, ?)";
// Yields a creator's updates above a count in ascending count order. updatesBySiteSince turns a
// limit of 0 into the largest int64.
constexpr const char* selectBySite =
    UPDATE_COLUMNS " where creatorID = ? and creatorCount > ? order by creatorCount limit ?";
constexpr const char* selectByGlobalID = UPDATE_COLUMNS " where type = ? and globalDataID = ?";
constexpr const char* selectByLocalID = UPDATE_COLUMNS " where type = ? and localDataID = ?";
constexpr const char* selectNearestAfter =
    UPDATE_COLUMNS " where creatorID = ? and creatorCount > ? order by creatorCount limit 1";
constexpr const char* selectNearestBefore =
    UPDATE_COLUMNS " where creatorID = ? and creatorCount < ? order by creatorCount desc limit 1";
// The type placeholder comes first here, which shifts nearest()'s other bindings by one.
constexpr const char* selectNearestBHBefore = UPDATE_COLUMNS
    " where type = ? and creatorID = ? and creatorCount < ? order by creatorCount desc limit 1";
// Used by insertOnce to find what already sits under a creator time.
constexpr const char* selectByCreatorTime =
    UPDATE_COLUMNS " where creatorID = ? and creatorCount = ?";
constexpr const char* insertUpdateSQL =
    "insert into Updates (type, localDataID, globalDataID, creatorID, creatorCount, vc, "
    "physicalTime, serializedData) values (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* deleteDataUpdate = "delete from Updates where type = ? and globalDataID = ?";
constexpr const char* deleteBHUpdate =
    "delete from Updates where type = ? and creatorID = ? and creatorCount = ?";
constexpr const char* updateLocalID =
    "update Updates set localDataID = ? where type = ? and globalDataID = ?";
constexpr const char* selectAll = UPDATE_COLUMNS;
// Answered from the primary key's index, without reading the table.
constexpr const char* selectHighestCount =
    "select max(creatorCount) from Updates where creatorID = ?";

#undef UPDATE_COLUMNS

// Payloads longer than the largest int32 (2147483647 bytes) are refused before binding.
constexpr std::uint64_t maxPayloadSize = std::numeric_limits<std::int32_t>::max();

void bindTextOrNull(SQLiteStatement& statement, int index, const std::string& text) {
    if (text.empty()) {
        statement.bindNull(index);
    } else {
        statement.bindText(index, text);
    }
}

// Compares everything except creator time and local ID. Payloads match when both are present and
// equal, or both are absent.
bool sameContent(const Update& a, const Update& b) {
    const auto& dataA = a.serializedData();
    const auto& dataB = b.serializedData();
    const bool sameData = dataA && dataB ? dataA->equals(*dataB) : !dataA && !dataB;
    return a.type() == b.type() && a.globalDataID() == b.globalDataID() &&
           a.vectorClock().isEqual(b.vectorClock()) && a.physicalTime() == b.physicalTime() &&
           sameData;
}

}  // namespace

// The log's synchronous work on its connection, with one cached statement per SQL text. Throws
// Tern::Error; the log turns that into handler errors.
class SQLiteUpdateLog::Storage final : public BHUpdateRemover::Store {
  public:
    explicit Storage(SQLite& database) : database_(database) {}

    // Prepares each SQL text once and reuses it; callers rebind every parameter before each run.
    SQLiteStatement& statement(const char* sql) {
        auto& cached = statements_[sql];
        if (!cached) {
            cached = database_.prepare(sql);
        }
        return *cached;
    }

    VectorClock readClock() {
        auto& select = statement(selectClock);
        SQLiteCursor cursor(select);
        auto row = cursor.next();
        // A table with no row reads as an empty clock.
        if (!row) {
            return {};
        }
        // The clock is read far more often than it changes (and another process may change
        // it): the text is read each time, and parsed only when it differs from the last one.
        const std::string_view text = row->text(0).value_or("");
        // Reparses only when the stored text differs from the last text parsed.
        if (text != parsedClockText_) {
            parsedClock_ = std::move(*VectorClock::fromString(text));
            parsedClockText_ = text;
        }
        // More than one row breaks the single-row rule and is reported with both clocks.
        if (auto second = cursor.next()) {
            auto other = VectorClock::fromString(second->text(0).value_or(""));
            throw Error("More than 1 vector clock found from single-row SQLite query: '" +
                        select.sql() + "':\nVC 1: " + parsedClock_.description() +
                        "\nVC 2: " + other->description() + "\n");
        }
        return parsedClock_;
    }

    void writeClock(const VectorClock& clock) {
        auto& replace = statement(replaceClock);
        replace.bindText(1, clock.serialized());
        replace.execute();
    }

    VectorClock mergeClock(const VectorClock& other) {
        VectorClock clock = readClock();
        VectorClock merged = clock;
        merged.merge(other);
        // Also compares the serialized text, so a clock that is equal in value but stored in
        // another text form is rewritten as well. Nothing is written when neither differs.
        if (!merged.isEqual(clock) || merged.serialized() != clock.serialized()) {
            writeClock(merged);
        }
        return merged;
    }

    // Returns null when there is no row and throws when there are two, so callers get at most one
    // update.
    std::unique_ptr<Update> findUpdate(SQLiteStatement& select) {
        SQLiteCursor cursor(select);
        auto row = cursor.next();
        if (!row) {
            return nullptr;
        }
        auto first = updateFromSQLiteRow(*row);
        if (auto second = cursor.next()) {
            throw Error("More than 1 update found from single-update SQLite query: '" +
                        select.sql() + "':\nUpdate 1: " + first->description() +
                        "\nUpdate 2: " + updateFromSQLiteRow(*second)->description() + "\n");
        }
        return first;
    }

    // Fixes the type to DataUpdate; the SQL text chooses whether the ID is global or local.
    std::unique_ptr<Update> dataUpdateByID(const char* sql, const std::string& id) {
        auto& select = statement(sql);
        select.bindInt64(1, Update::DataUpdate);
        select.bindText(2, id);
        return findUpdate(select);
    }

    // Parameter indexes depend on bhOnly: with it, type is 1, creator 2 and count 3; without it,
    // creator is 1 and count 2.
    std::unique_ptr<Update> nearest(const char* sql, const std::string& creatorID,
                                    std::uint64_t count, bool bhOnly) {
        auto& select = statement(sql);
        int index = 1;
        if (bhOnly) {
            select.bindInt64(index++, Update::BHUpdate);
        }
        select.bindText(index++, creatorID);
        select.bindInt64(index, static_cast<std::int64_t>(count));
        checkUnsignedForSQLite(count, "creatorCount", select);
        return findUpdate(select);
    }

    std::unique_ptr<Update> nearestUpdateBefore(const std::string& creatorID,
                                                std::uint64_t count) override {
        return nearest(selectNearestBefore, creatorID, count, false);
    }

    std::unique_ptr<Update> nearestUpdateAfter(const std::string& creatorID,
                                               std::uint64_t count) override {
        return nearest(selectNearestAfter, creatorID, count, false);
    }

    void removeBHUpdate(const std::string& creatorID, std::uint64_t count) override {
        auto& remove = statement(deleteBHUpdate);
        remove.bindInt64(1, Update::BHUpdate);
        remove.bindText(2, creatorID);
        remove.bindInt64(3, static_cast<std::int64_t>(count));
        // Deleting nothing counts as an error, via executeChangingOne.
        executeChangingOne(remove, "No update was deleted by SQLite statement '");
    }

    void removeDataUpdate(const std::string& globalDataID) {
        auto& remove = statement(deleteDataUpdate);
        remove.bindInt64(1, Update::DataUpdate);
        remove.bindText(2, globalDataID);
        executeChangingOne(remove, "No update was deleted by SQLite statement '");
    }

    void insert(const Update& update) {
        auto& insert = statement(insertUpdateSQL);
        const auto& data = update.serializedData();
        // Checked before anything is bound, so an oversized payload leaves the statement
        // untouched.
        if (data && data->length() > maxPayloadSize) {
            throw Error("Can't insert update with over-sized serialized data of " +
                        std::to_string(data->length()) + " bytes");
        }
        insert.bindInt64(1, update.type());
        bindTextOrNull(insert, 2, update.localDataID());
        bindTextOrNull(insert, 3, update.globalDataID());
        bindTextOrNull(insert, 4, update.creatorTime().siteID());
        insert.bindInt64(5, static_cast<std::int64_t>(update.creatorTime().count()));
        bindTextOrNull(insert, 6, update.vectorClock().serialized());
        insert.bindInt64(7, static_cast<std::int64_t>(update.physicalTime()));
        // Zero-length and absent payloads are both stored as NULL.
        if (data && data->length() > 0) {
            // Bound by reference, without copying, so the bytes must stay alive until the NULL
            // rebinds below on both paths.
            insert.bindBlob(8, data->bytes(), data->length(), SQLiteStatement::Binding::Referenced);
        } else {
            insert.bindNull(8);
        }
        checkUnsignedForSQLite(update.creatorTime().count(), "creatorCount", insert);
        try {
            executeChangingOne(insert, "No update was inserted by SQLite statement '");
        } catch (...) {
            // The statement refers to the payload's bytes; it must not keep them.
            insert.bindNull(8);
            throw;
        }
        insert.bindNull(8);
    }

    // Inserts unless the same update is already stored under its creator time. The insert is
    // tried first: a resend is rare, and a failed insert changes nothing.
    void insertOnce(const Update& update) {
        // A failed insert with an empty creator time, or with nothing stored under it, rethrows
        // the original error. A stored update with the same content makes the resend a no-op;
        // different content is an error of its own.
        try {
            insert(update);
            return;
        } catch (const Error&) {
            const auto& creatorTime = update.creatorTime();
            if (creatorTime.isEmpty()) {
                throw;
            }
            auto& select = statement(selectByCreatorTime);
            select.bindText(1, creatorTime.siteID());
            select.bindInt64(2, static_cast<std::int64_t>(creatorTime.count()));
            auto stored = findUpdate(select);
            if (!stored) {
                throw;
            }
            if (!sameContent(*stored, update)) {
                throw Error("Creator time " + creatorTime.description() +
                            " is already logged with other content: " + stored->description() +
                            " (logged) vs. " + update.description() + " (new)");
            }
        }
    }

    // The data update for the global ID must still carry the expected creator time. A missing or
    // different one throws, which keeps write() from releasing its savepoint.
    void checkExpectation(const UpdateLog::Expectation& expected) {
        const auto logged = dataUpdateByID(selectByGlobalID, expected.globalDataID);
        if (!logged || !logged->creatorTime().isEqual(expected.creatorTime)) {
            throw Error("The data update of '" + expected.globalDataID +
                        "' changed while it was merged: expected " +
                        expected.creatorTime.description() + ", found " +
                        (logged ? logged->creatorTime().description() : std::string("none")));
        }
    }

    // changes() is read right after execute, so it counts this statement's rows only.
    void executeChangingOne(SQLiteStatement& sql, const char* messageStart) {
        sql.execute();
        if (sql.changes() == 0) {
            throw Error(messageStart + sql.sql() + "'");
        }
    }

    // Raises the clock's entry of each creator it names, and of `ownSiteID`, to the highest count
    // stored for it.
    void raiseClockToStoredCounts(const std::string& ownSiteID) {
        VectorClock clock = readClock();
        VectorClock raised = clock;
        // Names are gathered before querying, so the loop does not iterate the clock while it runs
        // other statements.
        std::vector<std::string> creators;
        for (const auto& [creatorID, counter] : clock) {
            creators.push_back(creatorID);
        }
        // The own site may not be named in the clock yet; if it is, the repeated query finds
        // nothing higher.
        if (!ownSiteID.empty()) {
            creators.push_back(ownSiteID);
        }
        auto& select = statement(selectHighestCount);
        for (const std::string& creatorID : creators) {
            select.bindText(1, creatorID);
            SQLiteCursor cursor(select);
            if (auto row = cursor.next(); row && !row->isNull(0)) {
                const auto highest = static_cast<std::uint64_t>(row->int64(0));
                // Raises only upward: clock {A:3} with 5 stored for A becomes {A:5}, while a
                // stored 2 would leave 3.
                if (highest > raised.counter(creatorID)) {
                    raised.set(creatorID, highest);
                }
            }
        }
        if (!raised.isEqual(clock)) {
            writeClock(raised);
        }
    }

  private:
    SQLite& database_;
    // Keyed by SQL text, with a transparent comparator.
    std::map<std::string, std::unique_ptr<SQLiteStatement>, std::less<>> statements_;
    // Text of the last clock parsed, paired with parsedClock_ as readClock's cache.
    std::string parsedClockText_;
    VectorClock parsedClock_;
};

std::unique_ptr<SQLiteUpdateLog> SQLiteUpdateLog::open(const std::string& path,
                                                       const SQLiteLogOptions& options,
                                                       const std::string& ownSiteID) {
    try {
        // On an error, is_regular_file reports false, so the path is treated as new.
        std::error_code ignored;
        const bool exists = std::filesystem::is_regular_file(path, ignored);
        auto database = openSQLiteLog(path, options);
        if (!exists) {
            // Both tables are created in one savepoint.
            SQLiteSavepoint creating(*database);
            database->exec(createVectorClockTable);
            database->exec(createUpdatesTable);
            creating.release();
        } else {
            // An existing file must already have both tables by name; otherwise the error is
            // prefixed as an invalid log.
            try {
                std::set<std::string> tables;
                database->prepare("select name from sqlite_master where type = 'table'")
                    ->execute([&](const SQLiteRow& row, bool&) {
                        tables.insert(std::string(row.text(0).value_or("")));
                    });
                for (const char* required : {"VectorClock", "Updates"}) {
                    if (tables.count(required) == 0) {
                        throw Error(std::string("Missing required table '") + required + "'");
                    }
                }
            } catch (Error& error) {
                error.prefix("Invalid SQLite update log: ");
                throw;
            }
        }
        std::unique_ptr<SQLiteUpdateLog> log(new SQLiteUpdateLog(path, std::move(database)));
        // Runs on every open, so older logs gain the index and a clock that lags behind the stored
        // counts is raised.
        SQLiteSavepoint raising(*log->database_);
        log->database_->exec(createBHIndex);
        log->storage_->raiseClockToStoredCounts(ownSiteID);
        raising.release();
        return log;
    } catch (Error& error) {
        // Errors from every step above get the path as a prefix.
        error.prefix("Failed to open or create SQLite update log at '" + path + "': ");
        throw;
    }
}

SQLiteUpdateLog::SQLiteUpdateLog(std::string path, std::unique_ptr<SQLite> database)
    : path_(std::move(path)),
      database_(std::move(database)),
      storage_(std::make_unique<Storage>(*database_)),
      idleRangeStatements_(std::make_shared<IdleStatements>()) {}

SQLiteUpdateLog::~SQLiteUpdateLog() = default;

SQLite& SQLiteUpdateLog::database() {
    return *database_;
}

namespace {

// Runs `work`, turning a thrown Tern::Error into a handler error with the log's prefix and the
// error's own code. The handler is called outside the try block: its own exceptions are not the
// log's failures.
template <typename Work>
ErrorPtr attempt(const std::string& path, Work&& work) {
    try {
        work();
        return nullptr;
    } catch (const Error& error) {
        return makeError("SQLite update log at '" + path + "': " + error.message(), error.code());
    }
}

}  // namespace

void SQLiteUpdateLog::vectorClock(ClockHandler handler) {
    VectorClock clock;
    // On an error the handler gets an empty clock.
    ErrorPtr error = attempt(path_, [&] { clock = storage_->readClock(); });
    handler(std::move(error), std::move(clock));
}

void SQLiteUpdateLog::setVectorClock(VectorClock clock, Async::Completion handler) {
    handler(attempt(path_, [&] { storage_->writeClock(clock); }));
}

void SQLiteUpdateLog::mergeVectorClock(const VectorClock& clock, ClockHandler handler) {
    VectorClock merged;
    ErrorPtr error = attempt(path_, [&] {
        // The merge's read and write share one savepoint.
        SQLiteSavepoint merging(*database_);
        merged = storage_->mergeClock(clock);
        merging.release();
    });
    handler(std::move(error), std::move(merged));
}

std::unique_ptr<UpdateQuery> SQLiteUpdateLog::updatesBySiteSince(const std::string& creatorID,
                                                                 std::uint64_t afterCount,
                                                                 std::uint64_t limit) {
    std::unique_ptr<SQLiteStatement> select;
    // Reuses a statement from a finished query when there is one, otherwise prepares a new one.
    if (idleRangeStatements_->empty()) {
        select = database_->prepare(selectBySite);
    } else {
        select = std::move(idleRangeStatements_->back());
        idleRangeStatements_->pop_back();
    }
    select->bindText(1, creatorID);
    select->bindInt64(2, static_cast<std::int64_t>(afterCount));
    // A limit of 0 means unlimited: 0 binds 9223372036854775807, and 10 binds 10.
    const std::uint64_t boundLimit = limit == 0 ? std::numeric_limits<std::int64_t>::max() : limit;
    select->bindInt64(3, static_cast<std::int64_t>(boundLimit));
    checkUnsignedForSQLite(afterCount, "creatorCount", *select);
    checkUnsignedForSQLite(boundLimit, "limit", *select);
    // A finished query hands its statement back for the next one, unless the log is gone.
    std::weak_ptr<IdleStatements> idle = idleRangeStatements_;
    // The pool is reached through the weak pointer, so a query that outlives the log drops its
    // statement instead.
    auto recycle = [idle](std::unique_ptr<SQLiteStatement> statement) {
        if (auto statements = idle.lock()) {
            statements->push_back(std::move(statement));
        }
    };
    return std::make_unique<SQLiteUpdatesBySiteQuery>(
        std::move(select), "SQLite update log at '" + path_ + "': ", std::move(recycle));
}

void SQLiteUpdateLog::dataUpdateWithGlobalID(const std::string& globalDataID,
                                             UpdateHandler handler) {
    std::unique_ptr<Update> found;
    ErrorPtr error =
        attempt(path_, [&] { found = storage_->dataUpdateByID(selectByGlobalID, globalDataID); });
    handler(std::move(error), std::move(found));
}

void SQLiteUpdateLog::dataUpdateWithLocalID(const std::string& localDataID, UpdateHandler handler) {
    std::unique_ptr<Update> found;
    ErrorPtr error =
        attempt(path_, [&] { found = storage_->dataUpdateByID(selectByLocalID, localDataID); });
    handler(std::move(error), std::move(found));
}

void SQLiteUpdateLog::nearestUpdateAfter(const std::string& creatorID, std::uint64_t count,
                                         UpdateHandler handler) {
    std::unique_ptr<Update> found;
    ErrorPtr error =
        attempt(path_, [&] { found = storage_->nearestUpdateAfter(creatorID, count); });
    handler(std::move(error), std::move(found));
}

void SQLiteUpdateLog::nearestUpdateBefore(const std::string& creatorID, std::uint64_t count,
                                          UpdateHandler handler) {
    std::unique_ptr<Update> found;
    ErrorPtr error =
        attempt(path_, [&] { found = storage_->nearestUpdateBefore(creatorID, count); });
    handler(std::move(error), std::move(found));
}

void SQLiteUpdateLog::nearestBHUpdateBefore(const std::string& creatorID, std::uint64_t count,
                                            UpdateHandler handler) {
    std::unique_ptr<Update> found;
    ErrorPtr error = attempt(
        path_, [&] { found = storage_->nearest(selectNearestBHBefore, creatorID, count, true); });
    handler(std::move(error), std::move(found));
}

void SQLiteUpdateLog::insertUpdate(const Update& update, Async::Completion handler) {
    handler(attempt(path_, [&] { storage_->insert(update); }));
}

void SQLiteUpdateLog::removeDataUpdate(const std::string& globalDataID, Async::Completion handler) {
    handler(attempt(path_, [&] { storage_->removeDataUpdate(globalDataID); }));
}

void SQLiteUpdateLog::removeBHUpdate(const std::string& creatorID, std::uint64_t count,
                                     Async::Completion handler) {
    handler(attempt(path_, [&] { storage_->removeBHUpdate(creatorID, count); }));
}

void SQLiteUpdateLog::setLocalDataID(const std::string& localDataID,
                                     const std::string& globalDataID, Async::Completion handler) {
    handler(attempt(path_, [&] {
        auto& update = storage_->statement(updateLocalID);
        bindTextOrNull(update, 1, localDataID);
        update.bindInt64(2, Update::DataUpdate);
        update.bindText(3, globalDataID);
        // Throws when no data update has that global ID.
        storage_->executeChangingOne(update, "No localDataID was updated by SQLite statement '");
    }));
}

void SQLiteUpdateLog::write(Write write, ClockHandler handler) {
    VectorClock merged;
    ErrorPtr error = attempt(path_, [&] {
        // All steps share one savepoint, released only after the last step, so a throw anywhere
        // keeps the whole write from being released.
        SQLiteSavepoint writing(*database_);
        BHUpdateRemover remover(*storage_);
        if (write.expected) {
            storage_->checkExpectation(*write.expected);
        }
        // Removing the replaced update can void base-history updates of its creator; the remover
        // is told its creator time.
        if (!write.replacedGlobalDataID.empty()) {
            auto old = storage_->dataUpdateByID(selectByGlobalID, write.replacedGlobalDataID);
            storage_->removeDataUpdate(write.replacedGlobalDataID);
            if (!old->creatorTime().isEmpty()) {
                remover.removeBHVoidedByRemovedNonBH(old->creatorTime().siteID(),
                                                     old->creatorTime().count());
            }
        }
        if (write.update) {
            // A resent update that is identical is accepted without a second row.
            storage_->insertOnce(*write.update);
        }
        merged = storage_->mergeClock(write.clock);
        // Adding a base-history update can void earlier ones, which are checked after the clock
        // merge.
        if (write.update && write.update->type() == Update::BHUpdate) {
            remover.removeBHVoidedByAddedBH(write.update->creatorTime().siteID(),
                                            write.update->creatorTime().count());
        }
        writing.release();
    });
    handler(std::move(error), std::move(merged));
}

std::string SQLiteUpdateLog::dump() {
    std::string listing;
    try {
        // Lists each update's description followed by a space, then the clock.
        storage_->statement(selectAll).execute([&](const SQLiteRow& row, bool&) {
            listing += updateFromSQLiteRow(row)->description() + " ";
        });
        try {
            listing += storage_->readClock().description();
        } catch (Error& error) {
            error.prefix("Can't dump the vector clock: ");
            throw;
        }
    } catch (const Error& error) {
        // Any error replaces the whole listing with the prefixed message.
        return "SQLite update log at '" + path_ + "': " + error.message();
    }
    return listing;
}

}  // namespace Tern::Sync
