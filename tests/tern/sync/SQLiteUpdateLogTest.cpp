/*
 * Tests SQLiteUpdateLog, the SQLite-backed UpdateLog. It covers what an update stores and reads
 * back after reopening, which IDs and creator times must be unique, ranged and nearest reads, the
 * error messages for bad input, and how a combined write keeps base history and the clock
 * consistent. Every log call reports through a completion. completionMessage and foundUpdate turn
 * those into a message string (empty on success) or a found update. The fixture opens one file
 * with Synchronous::Off, and reopen() closes and reopens it so checks see what is on disk.
 */
#include "tern/sync/SQLiteUpdateLog.h"

#include <gtest/gtest.h>

#include <limits>

#include "tern/sqlite/ErrorMessageOf.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/TemporaryFolder.h"
#include "tern/sync/SyncTestSupport.h"

namespace {

using Tern::VectorClock;
using Tern::Sync::SQLiteUpdateLog;
using Tern::Sync::Update;
using Tern::Sync::UpdateLog;
using TernTest::completionMessage;
using TernTest::foundUpdate;
using TernTest::payload;

Update dataUpdate(const std::string& local, const std::string& global, const std::string& creator,
                  std::uint64_t count, std::shared_ptr<const Tern::Bytes> data = nullptr) {
    // Physical time is 1000 plus the count, so a row at count 1 dumps as <S:1>:1001. The clock is
    // left empty.
    return Update(Update::DataUpdate, local, global, creator, count, {}, 1000 + count,
                  std::move(data));
}

Update bhUpdate(const std::string& creator, std::uint64_t count, VectorClock clock) {
    // Base-history updates carry only a creator time and a clock: empty IDs, physical time 0 and
    // no payload.
    return Update(Update::BHUpdate, "", "", creator, count, std::move(clock), 0, nullptr);
}

class SQLiteUpdateLogTest : public testing::Test {
  protected:
    std::unique_ptr<SQLiteUpdateLog> open() {
        return SQLiteUpdateLog::open(path, {Tern::SQLiteLogOptions::Synchronous::Off});
    }

    void reopen() {
        // The old connection is closed before the new one opens, so the fixture never holds two
        // connections to the file at once.
        log.reset();
        log = open();
    }

    std::string insert(const Update& update) {
        return completionMessage([&](auto done) { log->insertUpdate(update, done); });
    }

    std::string write(UpdateLog::Write change) {
        return completionMessage([&](auto done) {
            // write also reports the resulting clock. This wrapper drops the clock and keeps only
            // the error message.
            log->write(std::move(change),
                       [done](Tern::ErrorPtr error, VectorClock) { done(std::move(error)); });
        });
    }

    // Every error message the log reports begins with this path prefix.
    std::string prefix() const { return "SQLite update log at '" + path + "': "; }

    TernTest::TemporaryFolder folder;
    const std::string path = folder.file("updates.db");
    // Members initialise in declaration order, so folder and path exist before this first open()
    // runs.
    std::unique_ptr<SQLiteUpdateLog> log = open();
};

TEST_F(SQLiteUpdateLogTest, AFreshLogIsEmptyAndKeepsOneClockRow) {
    EXPECT_TRUE(TernTest::clockOf(*log).empty());
    EXPECT_EQ(log->dump(), "[]");
    // Setting the clock twice must replace the stored row rather than add one. The row count on
    // VectorClock below checks that exactly one row remains.
    for (const VectorClock& clock : {VectorClock{{"S", 1}}, VectorClock{{"S", 2}, {"T", 1}}}) {
        EXPECT_EQ(completionMessage([&](auto done) { log->setVectorClock(clock, done); }), "");
    }
    reopen();
    EXPECT_TRUE(TernTest::clockOf(*log).isEqual({{"S", 2}, {"T", 1}}));
    auto count = log->database().prepare("select count(*) from VectorClock");
    EXPECT_EQ(count->nextRow()->int64(0), 1);
}

TEST_F(SQLiteUpdateLogTest, StoresEveryFieldAndReadsItBackAfterReopening) {
    const Update stored(Update::DataUpdate, "L1", "G1", "S", 7, {{"S", 7}, {"T", 2}}, 1234,
                        payload("clipping"));
    ASSERT_EQ(insert(stored), "");
    ASSERT_EQ(insert(Update("", "G2")), "");  // no creator time, no payload: all NULL
    reopen();
    auto byGlobal = foundUpdate([&](auto done) { log->dataUpdateWithGlobalID("G1", done); });
    ASSERT_TRUE(byGlobal);
    EXPECT_TRUE(byGlobal->isEqual(stored)) << byGlobal->description();
    // The same row is found by local ID, so both lookups read back every field, including clock,
    // physical time and payload.
    auto byLocal = foundUpdate([&](auto done) { log->dataUpdateWithLocalID("L1", done); });
    ASSERT_TRUE(byLocal);
    EXPECT_TRUE(byLocal->isEqual(stored));
    auto empty = foundUpdate([&](auto done) { log->dataUpdateWithGlobalID("G2", done); });
    ASSERT_TRUE(empty);
    // The G2 row has no creator time, clock or payload. It must read back equal to a freshly built
    // Update("", "G2").
    EXPECT_TRUE(empty->isEqual(Update("", "G2"))) << empty->description();
    // The empty local ID was stored as NULL, so a lookup of "" finds nothing rather than the G2
    // row.
    EXPECT_FALSE(foundUpdate([&](auto done) { log->dataUpdateWithLocalID("", done); }));
    auto nulls = log->database().prepare(
        "select count(*) from Updates where localDataID is null and creatorID is null and vc is "
        "null and serializedData is null");
    // Exactly one row, G2's, has all four optional columns NULL; the G1 row fills each of them.
    EXPECT_EQ(nulls->nextRow()->int64(0), 1);
}

TEST_F(SQLiteUpdateLogTest, EmptyIDsMayRepeatButNonEmptyOnesAndCreatorTimesMayNot) {
    EXPECT_EQ(insert(bhUpdate("S", 1, {{"S", 1}})), "");
    EXPECT_EQ(insert(bhUpdate("S", 2, {{"S", 2}})), "");
    // The two base-history updates share empty IDs without conflict. The data update gets a fresh
    // creator time and IDs, so it is accepted too.
    EXPECT_EQ(insert(dataUpdate("L1", "G1", "S", 3)), "");
    // A repeated global ID fails with SQLite's UNIQUE message, wrapped in the log prefix and the
    // statement text.
    EXPECT_EQ(insert(dataUpdate("L2", "G1", "S", 4)),
              prefix() +
                  "Can't execute SQLite statement 'insert into Updates (type, localDataID, "
                  "globalDataID, creatorID, creatorCount, vc, physicalTime, serializedData) values "
                  "(?, ?, ?, ?, ?, ?, ?, ?)': UNIQUE constraint failed: Updates.globalDataID");
    // Reusing local ID L1, or reusing creator time S:3 with new IDs, is also refused.
    EXPECT_NE(insert(dataUpdate("L1", "G2", "S", 4)), "");
    EXPECT_NE(insert(dataUpdate("L3", "G3", "S", 3)), "");
}

TEST_F(SQLiteUpdateLogTest, RangedAndNearestReads) {
    ASSERT_EQ(insert(bhUpdate("S", 2, {{"S", 2}})), "");
    ASSERT_EQ(insert(dataUpdate("L3", "G3", "S", 3)), "");
    ASSERT_EQ(insert(dataUpdate("L4", "G4", "S", 4)), "");
    ASSERT_EQ(insert(dataUpdate("L1", "G1", "T", 1)), "");
    struct Case {
        std::uint64_t after;
        std::uint64_t limit;
        const char* expected;
    };
    // after is exclusive and limit 0 means no limit. From 0 with limit 2 gives S's first two rows;
    // after 3 leaves only S:4; after 4 leaves nothing. T's row never appears.
    for (const Case& c : {Case{0, 2, "bhS:2 S:3 "}, Case{0, 0, "bhS:2 S:3 S:4 "},
                          Case{3, 0, "S:4 "}, Case{4, 1, ""}}) {
        std::string text;
        auto query = log->updatesBySiteSince("S", c.after, c.limit);
        query->fetchEachUpdate(
            [&](Tern::ErrorPtr, std::unique_ptr<Update> update, Tern::Async::Completion next) {
                text += (update->type() == Update::BHUpdate ? "bh" : "") +
                        update->creatorTime().siteID() + ":" +
                        std::to_string(update->creatorTime().count()) + " ";
                // next(nullptr) asks for the following update. When none is left, the final
                // completion runs instead.
                next(nullptr);
            },
            [](Tern::ErrorPtr error) { EXPECT_FALSE(error); });
        EXPECT_EQ(text, c.expected) << "after " << c.after << " limit " << c.limit;
    }
    auto count = [](const std::unique_ptr<Update>& update) {
        return update ? update->creatorTime().count() : 0;
    };
    // Nearest reads exclude the given count. The base history before 5 is S:2, the update before 4
    // is S:3 and the update after 2 is S:3. Nothing lies after 4 and no base history lies before
    // 2, so count() maps those nulls to 0.
    EXPECT_EQ(count(foundUpdate([&](auto done) { log->nearestBHUpdateBefore("S", 5, done); })), 2);
    EXPECT_EQ(count(foundUpdate([&](auto done) { log->nearestUpdateBefore("S", 4, done); })), 3);
    EXPECT_EQ(count(foundUpdate([&](auto done) { log->nearestUpdateAfter("S", 2, done); })), 3);
    EXPECT_EQ(count(foundUpdate([&](auto done) { log->nearestUpdateAfter("S", 4, done); })), 0);
    EXPECT_EQ(count(foundUpdate([&](auto done) { log->nearestBHUpdateBefore("S", 2, done); })), 0);
}

TEST_F(SQLiteUpdateLogTest, TwoQueriesCanBeReadSideBySideWithWritesBetween) {
    for (std::uint64_t count = 1; count <= 3; ++count) {
        ASSERT_EQ(insert(dataUpdate("", "G" + std::to_string(count), "S", count)), "");
    }
    auto first = log->updatesBySiteSince("S", 0, 0);
    auto second = log->updatesBySiteSince("S", 1, 0);
    std::string text;
    auto readOne = [&](Tern::Sync::UpdateQuery& query) {
        // fetchNextUpdate loads the following row and reports whether one exists; nextUpdate then
        // hands that row over.
        query.fetchNextUpdate([&](Tern::ErrorPtr error, bool available) {
            ASSERT_FALSE(error);
            ASSERT_TRUE(available);
            text += std::to_string(query.nextUpdate()->creatorTime().count()) + " ";
        });
    };
    readOne(*first);
    readOne(*second);
    ASSERT_EQ(insert(dataUpdate("", "G9", "T", 1)), "");
    readOne(*first);
    readOne(*second);
    // Each query keeps its own cursor: first starts at 1, second starts after 1 at 2. The insert
    // for T between the reads moves neither cursor, giving "1 2 2 3 ".
    EXPECT_EQ(text, "1 2 2 3 ");
}

TEST_F(SQLiteUpdateLogTest, ChangesThatFindNothingAreErrors) {
    ASSERT_EQ(insert(dataUpdate("L1", "G1", "S", 1)), "");
    struct Case {
        const char* name;
        std::function<void(Tern::Async::Completion)> start;
        std::string expected;
    };
    // Removing or re-pointing a row that does not exist is reported as an error naming the
    // statement, rather than passing as a no-op.
    const std::vector<Case> cases = {
        {"remove data", [&](auto done) { log->removeDataUpdate("G2", done); },
         "No update was deleted by SQLite statement 'delete from Updates where type = ? and "
         "globalDataID = ?'"},
        {"remove base history", [&](auto done) { log->removeBHUpdate("S", 1, done); },
         "No update was deleted by SQLite statement 'delete from Updates where type = ? and "
         "creatorID = ? and creatorCount = ?'"},
        {"set local ID", [&](auto done) { log->setLocalDataID("L2", "G2", done); },
         "No localDataID was updated by SQLite statement 'update Updates set localDataID = ? "
         "where type = ? and globalDataID = ?'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(completionMessage(c.start), prefix() + c.expected) << c.name;
    }
    // Setting an empty local ID clears L1, so the lookup by L1 then finds nothing. G1 can still be
    // removed by its global ID.
    EXPECT_EQ(completionMessage([&](auto done) { log->setLocalDataID("", "G1", done); }), "");
    EXPECT_FALSE(foundUpdate([&](auto done) { log->dataUpdateWithLocalID("L1", done); }));
    EXPECT_EQ(completionMessage([&](auto done) { log->removeDataUpdate("G1", done); }), "");
}

TEST_F(SQLiteUpdateLogTest, CountsAboveTheSignedRangeAreRefusedBeforeRunning) {
    // 2^63 is one past the largest int64, the first value that cannot be bound as a signed SQLite
    // integer.
    const std::uint64_t tooLarge = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    // updatesBySiteSince throws at once for an out-of-range count or limit. nearestUpdateAfter
    // reports the same problem through its completion instead.
    EXPECT_NE(TernTest::errorMessageOf([&] {
                  log->updatesBySiteSince("S", tooLarge, 0);
              }).find("Invalid creatorCount 9223372036854775808 used in SQLite statement"),
              std::string::npos);
    EXPECT_NE(TernTest::errorMessageOf([&] {
                  log->updatesBySiteSince("S", 0, tooLarge);
              }).find("Invalid limit 9223372036854775808"),
              std::string::npos);
    log->nearestUpdateAfter("S", tooLarge, [&](Tern::ErrorPtr error, std::unique_ptr<Update>) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message().rfind(prefix() + "Invalid creatorCount", 0), 0u);
    });
    // The refused insert leaves the dump empty, so nothing was written before the range check.
    EXPECT_NE(insert(dataUpdate("", "G", "S", tooLarge)), "");
    EXPECT_EQ(log->dump(), "[]");
}

TEST_F(SQLiteUpdateLogTest, AnOversizedPayloadIsRefusedBeforeAnyRowIsWritten) {
    // Bytes that claim a length of 2^31 without holding it: the size check comes before any
    // read of the bytes.
    class Oversized final : public Tern::Bytes {
      public:
        const std::uint8_t* bytes() const override { return nullptr; }
        std::size_t length() const override { return std::size_t(1) << 31; }
    };
    Update update = dataUpdate("", "G", "S", 1);
    update.setSerializedData(std::make_shared<Oversized>());
    // The message gives the exact claimed length, 2147483648 bytes, and the empty dump shows no
    // row was written.
    EXPECT_EQ(insert(update),
              prefix() + "Can't insert update with over-sized serialized data of 2147483648 bytes");
    EXPECT_EQ(log->dump(), "[]");
}

TEST_F(SQLiteUpdateLogTest, OpeningChecksTheTables) {
    const std::string other = folder.file("other.db");
    // The file has a VectorClock table but no Updates table, and opening it fails rather than
    // adding the missing table.
    Tern::SQLite::open(other)->exec("create table VectorClock (vc text not null)");
    EXPECT_EQ(TernTest::errorMessageOf([&] { SQLiteUpdateLog::open(other); }),
              "Failed to open or create SQLite update log at '" + other +
                  "': Invalid SQLite update log: Missing required table 'Updates'");
}

TEST_F(SQLiteUpdateLogTest, UnexpectedDuplicatesAreReportedNotRepaired) {
    log->database().exec(
        "insert into VectorClock (rowid, vc) values (1, 'S 1'); insert into VectorClock (rowid, "
        "vc) values (2, 'S 2')");
    // Two clock rows are written behind the log's back. Reading the clock then fails and lists
    // each row, rather than picking one or merging them.
    log->vectorClock([&](Tern::ErrorPtr error, VectorClock) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(),
                  prefix() +
                      "More than 1 vector clock found from single-row SQLite query: 'select vc "
                      "from VectorClock':\nVC 1: [S:1]\nVC 2: [S:2]\n");
    });
}

// A write is one step: a failure at any point of it leaves the log as it was.
TEST_F(SQLiteUpdateLogTest, AWriteThatFailsChangesNothing) {
    // A Write holds an optional expectation, the global ID to replace (empty for none), the update
    // to add and the clock to store. These first two writes only add rows.
    ASSERT_EQ(write({std::nullopt,
                     "",
                     std::make_unique<Update>(dataUpdate("L1", "G1", "S", 1)),
                     {{"S", 1}}}),
              "");
    ASSERT_EQ(write({std::nullopt,
                     "",
                     std::make_unique<Update>(dataUpdate("L2", "G2", "S", 2)),
                     {{"S", 2}}}),
              "");
    const std::string before = log->dump();
    // The replacement's insert fails on the unique global ID after the old row was removed.
    EXPECT_NE(write({std::nullopt,
                     "G1",
                     std::make_unique<Update>(dataUpdate("L1", "G2", "T", 1)),
                     {{"T", 1}}}),
              "");
    // The version the write was decided on was replaced by another writer meanwhile.
    EXPECT_EQ(write({UpdateLog::Expectation{"G1", {"S", 9}},
                     "G1",
                     std::make_unique<Update>(dataUpdate("L1", "G1", "T", 1)),
                     {{"T", 1}}}),
              prefix() +
                  "The data update of 'G1' changed while it was merged: expected <S:9>, "
                  "found <S:1>");
    // An expectation for G3, which was never logged, fails even with nothing to add or replace.
    EXPECT_NE(write({UpdateLog::Expectation{"G3", {}}, "", nullptr, {{"T", 1}}}), "");
    // Nothing to replace.
    EXPECT_NE(write({std::nullopt,
                     "G7",
                     std::make_unique<Update>(dataUpdate("L7", "G7", "T", 1)),
                     {{"T", 1}}}),
              "");
    reopen();
    EXPECT_EQ(log->dump(), before);
    // Each of the four failed writes left both rows and the clock [S:2] as they were. The dump
    // lists each row, then the clock.
    EXPECT_EQ(before, "L1:G1:<S:1>:1001: L2:G2:<S:2>:1002: [S:2]");
}

TEST_F(SQLiteUpdateLogTest, ReinsertingAnUpdateSucceedsOnlyWithTheSameContent) {
    const Update sent(Update::DataUpdate, "", "G1", "S", 1, {}, 5, payload("a"));
    ASSERT_EQ(write({std::nullopt, "", std::make_unique<Update>(sent), {{"S", 1}}}), "");
    // Writing the identical update again succeeds and still applies the new clock, which adds T:3.
    EXPECT_EQ(write({std::nullopt, "", std::make_unique<Update>(sent), {{"S", 1}, {"T", 3}}}), "");
    EXPECT_TRUE(TernTest::clockOf(*log).isEqual({{"S", 1}, {"T", 3}}));

    const Update different(Update::DataUpdate, "", "G1", "S", 1, {}, 5, payload("b"));
    // The same creator time with a different payload is refused. The two descriptions look alike
    // because a description shows only the payload size.
    EXPECT_EQ(write({std::nullopt, "", std::make_unique<Update>(different), {{"S", 1}, {"U", 1}}}),
              prefix() +
                  "Creator time <S:1> is already logged with other content: :G1:<S:1>:5:(1 "
                  "bytes) (logged) vs. :G1:<S:1>:5:(1 bytes) (new)");
    reopen();
    // The failed write stored none of its clock, so U:1 is absent and the clock is still
    // [S:1,T:3].
    EXPECT_TRUE(TernTest::clockOf(*log).isEqual({{"S", 1}, {"T", 3}}));
}

TEST_F(SQLiteUpdateLogTest, WritesRemoveTheBaseHistoryTheyVoid) {
    struct Case {
        const char* name;
        std::vector<Update> rows;
        std::string replaced;  // global ID removed by the write
        std::optional<Update> added;
        const char* remaining;
    };
    // Base history is dropped once no data update can derive its clock from it. That happens when
    // another base history follows directly, or when the only data update between two base
    // histories is removed.
    const std::vector<Case> cases = {
        {"added base history voids the one right before",
         {bhUpdate("S", 3, {{"S", 3}})},
         "",
         bhUpdate("S", 4, {{"S", 4}, {"T", 6}}),
         "bhS:4 "},
        {"added base history after a data update keeps the older one",
         {bhUpdate("S", 2, {{"S", 2}}), dataUpdate("", "G3", "S", 3)},
         "",
         bhUpdate("S", 4, {{"S", 4}}),
         "bhS:2 S:3 bhS:4 "},
        {"removed data update between two base histories voids the first",
         {bhUpdate("S", 4, {{"S", 4}}), dataUpdate("", "G5", "S", 5), bhUpdate("S", 6, {{"S", 6}})},
         "G5",
         std::nullopt,
         "bhS:6 "},
        {"removed data update with nothing after keeps the base",
         {bhUpdate("S", 4, {{"S", 4}}), dataUpdate("", "G5", "S", 5)},
         "G5",
         std::nullopt,
         "bhS:4 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a deleted file, so rows from earlier cases cannot affect which
        // base history is dropped.
        log.reset();
        std::filesystem::remove(path);
        log = open();
        for (const Update& row : c.rows) {
            ASSERT_EQ(insert(row), "");
        }
        // No expectation and an empty clock: only the case's replaced ID and added update take
        // effect.
        UpdateLog::Write change{std::nullopt, c.replaced, nullptr, {}};
        if (c.added) {
            change.update = std::make_unique<Update>(*c.added);
        }
        ASSERT_EQ(write(std::move(change)), "");
        reopen();
        // creatorTimes lists S's rows in count order, marking base history with "bh".
        EXPECT_EQ(TernTest::creatorTimes(*log, "S"), c.remaining);
    }
}

TEST_F(SQLiteUpdateLogTest, OpeningRaisesAClockThatFellBehindItsRows) {
    ASSERT_EQ(insert(dataUpdate("", "G1", "S", 5)), "");
    ASSERT_EQ(insert(dataUpdate("", "G2", "T", 9)), "");
    // Neither U nor V is in the clock. U is this installation, so its own rows count; V's do not,
    // or the next fetch would skip V's earlier updates.
    ASSERT_EQ(insert(dataUpdate("", "G3", "U", 4)), "");
    ASSERT_EQ(insert(dataUpdate("", "G4", "V", 6)), "");
    ASSERT_EQ(completionMessage([&](auto done) {
                  log->setVectorClock({{"S", 2}, {"T", 9}}, done);
              }),
              "");
    log.reset();
    log = SQLiteUpdateLog::open(path, {Tern::SQLiteLogOptions::Synchronous::Off}, "U");
    // S is raised to its row count 5, T stays at 9, and U enters at 4 as the named site. V stays
    // out although it has rows.
    EXPECT_TRUE(TernTest::clockOf(*log).isEqual({{"S", 5}, {"T", 9}, {"U", 4}}));
}

TEST_F(SQLiteUpdateLogTest, MergingTheClockKeepsEveryWritersEntries) {
    // Two connections to one file, as two processes sharing a log.
    auto other = open();
    VectorClock merged;
    log->mergeVectorClock({{"S", 3}},
                          [](Tern::ErrorPtr error, VectorClock) { ASSERT_FALSE(error); });
    // Each merge keeps entries written through the other connection. T:2 from the second joins S:3
    // from the first, and the merged clock is handed to the completion.
    other->mergeVectorClock({{"T", 2}}, [&](Tern::ErrorPtr error, VectorClock clock) {
        ASSERT_FALSE(error);
        merged = std::move(clock);
    });
    EXPECT_TRUE(merged.isEqual({{"S", 3}, {"T", 2}}));
    reopen();
    EXPECT_TRUE(TernTest::clockOf(*log).isEqual({{"S", 3}, {"T", 2}}));
}

}  // namespace
