/*
 * Tests ChangeLog, a SQLite-backed store of sync changes and a vector clock, by writing through
 * one ChangeLog and reading through a fresh one on the same file after reopen() drops the first.
 * dataChange builds a data change whose empty local ID marks a tombstone and passes 100 plus the
 * count as its fifth argument; baseHistory builds a base-history change carrying a clock. countsOf
 * collects creator counts from changesBySiteSince. The cases cover reading back, the required
 * tables, ranged reads and their unsigned limits, ID mappings, replacing rows, removals, the
 * payload size limit and nested transactions.
 */
#include "tern/sync/ChangeLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "tern/data/ByteBuffer.h"
#include "tern/sqlite/ErrorMessageOf.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/TemporaryFolder.h"
#include "tern/sync/Change.h"
#include "tern/sync/HugeBytes.h"

namespace {

using Tern::VectorClock;
using Tern::Sync::Change;
using Tern::Sync::ChangeLog;
using TernTest::errorMessageOf;

Change dataChange(const std::string& creator, std::uint64_t count, const std::string& local,
                  const std::string& global, const char* payload = nullptr) {
    std::shared_ptr<const Tern::Bytes> bytes;
    if (payload != nullptr) {
        // Without a payload the data pointer stays null rather than pointing to empty bytes.
        bytes = std::make_shared<Tern::ByteBuffer>(payload, std::strlen(payload));
    }
    return Change(Change::DataChange, creator, count, VectorClock(), 100 + count, local, global,
                  local.empty(), std::move(bytes));
}

Change baseHistory(const std::string& creator, std::uint64_t count, VectorClock clock) {
    return Change(Change::BaseHistoryChange, creator, count, std::move(clock), 0, "", "", false,
                  nullptr);
}

std::vector<std::uint64_t> countsOf(ChangeLog& log, const std::string& creator, std::uint64_t since,
                                    bool inclusive) {
    std::vector<std::uint64_t> counts;
    const auto query = log.changesBySiteSince(creator, since, inclusive);
    while (const auto change = query->nextChange()) {
        counts.push_back(change->creatorTime().count());
    }
    return counts;
}

class ChangeLogTest : public testing::Test {
  protected:
    std::unique_ptr<ChangeLog> reopen() {
        // The old log is released before a new one opens the same file, so reads come only from
        // what was stored.
        log_.reset();
        return std::make_unique<ChangeLog>(path_);
    }

    TernTest::TemporaryFolder folder_;
    std::string path_ = folder_.file("ChangeLog.db");
    std::unique_ptr<ChangeLog> log_ = std::make_unique<ChangeLog>(path_);
};

TEST_F(ChangeLogTest, StoredChangesAndTheClockReadBackAfterReopening) {
    log_->insertChange(dataChange("A", 1, "L1", "G1", "payload"));
    log_->insertChange(dataChange("A", 3, "", "G2"));
    log_->insertChange(baseHistory("B", 2, {{"A", 1}, {"B", 2}}));
    log_->setVectorClock({{"A", 3}, {"B", 2}});
    auto log = reopen();

    // The clock read back is the one set explicitly, not one derived from the inserted changes.
    EXPECT_EQ(log->vectorClock().description(), "[A:3,B:2]");
    EXPECT_EQ(log->allCreatorIDs(), (std::set<std::string>{"A", "B"}));
    const auto live = log->dataChangeWithGlobalID("G1");
    ASSERT_TRUE(live);
    // 101 is the 100 plus count 1 that dataChange passes.
    EXPECT_EQ(live->description(), "0:<A:1>::101:L1:G1::");
    const auto query = log->changesBySiteSince("A", 0, false);
    const auto withPayload = query->nextChange();
    ASSERT_TRUE(withPayload && withPayload->serializedData());
    EXPECT_EQ(withPayload->serializedData()->length(), 7u);
    const auto tombstone = query->nextChange();
    ASSERT_TRUE(tombstone);
    // The empty local ID makes this change a tombstone, shown as TS.
    EXPECT_EQ(tombstone->description(), "0:<A:3>::103::G2:TS:");
    EXPECT_FALSE(query->nextChange());
    // The nearest base-history change of B before 5 is the one at count 2, carrying the clock
    // [A:1,B:2].
    EXPECT_EQ(log->vcOfNearestBHChangeBefore("B", 5)->description(), "[A:1,B:2]");
    EXPECT_EQ(log->highestCreatorCount("A"), 3u);
    // A creator with no changes gives 0.
    EXPECT_EQ(log->highestCreatorCount("Z"), 0u);
}

TEST_F(ChangeLogTest, ANewLogHasAnEmptyClockAndAnExistingOneNeedsBothTables) {
    EXPECT_TRUE(log_->vectorClock().empty());
    EXPECT_NO_THROW(reopen());

    const std::string other = folder_.file("NoChanges.db");
    // A file holding only the VectorClock table is refused, and the message names the missing
    // Changes table.
    Tern::SQLite::open(other)->exec("create table VectorClock (vc text not null)");
    EXPECT_EQ(errorMessageOf([&] { ChangeLog log(other); }),
              "Can't open or create change log at '" + other +
                  "': Invalid change log: Missing required table 'Changes'");
}

TEST_F(ChangeLogTest, RangedReadsFollowCreatorAndCount) {
    for (std::uint64_t count : {1, 2, 3, 5}) {
        log_->insertChange(
            dataChange("K", count, "L" + std::to_string(count), "G" + std::to_string(count)));
    }
    log_->insertChange(dataChange("J", 4, "LJ", "GJ"));
    // inclusive keeps count 3 itself; J's change at 4 never shows up in K's results.
    EXPECT_EQ(countsOf(*log_, "K", 3, true), (std::vector<std::uint64_t>{3, 5}));
    EXPECT_EQ(countsOf(*log_, "K", 3, false), (std::vector<std::uint64_t>{5}));
    // K has no count 4, so after 3 comes 5 and before 5 comes 3.
    EXPECT_EQ(log_->nearestChangeAfter("K", 3)->creatorTime().count(), 5u);
    EXPECT_EQ(log_->nearestChangeBefore("K", 5)->creatorTime().count(), 3u);
    // Nothing precedes count 1, and K has no base-history change at all.
    EXPECT_FALSE(log_->nearestChangeBefore("K", 1));
    EXPECT_FALSE(log_->vcOfNearestBHChangeBefore("K", 9));

    // 2^63 is one past INT64_MAX, so each ranged read below fails with the unsigned check's
    // message.
    const std::uint64_t wrapped = std::uint64_t(1) << 63;
    for (const auto& read : std::vector<std::function<void()>>{
             [&] { log_->changesBySiteSince("K", wrapped, true); },
             [&] { log_->nearestChangeAfter("K", wrapped); },
             [&] { log_->nearestChangeBefore("K", wrapped); },
             [&] { log_->vcOfNearestBHChangeBefore("K", wrapped); }}) {
        const std::string message = errorMessageOf(read);
        EXPECT_NE(message.find("Invalid creatorCount 9223372036854775808"), std::string::npos)
            << message;
        EXPECT_NE(message.find("become -9223372036854775808"), std::string::npos) << message;
    }
}

TEST_F(ChangeLogTest, MappingsBetweenLocalAndGlobalIDs) {
    log_->insertChange(dataChange("A", 1, "L1", "G1"));
    log_->insertChange(dataChange("A", 2, "", "G2"));
    bool tombstone = true;
    EXPECT_EQ(log_->localIDFromGlobalDataID("G1", tombstone), "L1");
    EXPECT_FALSE(tombstone);
    // A tombstone has no local ID but sets the flag; an unknown global ID gives nothing and clears
    // the flag.
    EXPECT_FALSE(log_->localIDFromGlobalDataID("G2", tombstone));
    EXPECT_TRUE(tombstone);
    EXPECT_FALSE(log_->localIDFromGlobalDataID("G3", tombstone));
    EXPECT_FALSE(tombstone);
    EXPECT_EQ(log_->globalIDFromLocalDataID("L1"), "G1");
    EXPECT_FALSE(log_->globalIDFromLocalDataID("L2"));
}

// The statement replaces: one row per creator time, per local and per global data ID.
TEST_F(ChangeLogTest, InsertingReplacesRowsThatShareAnyUniqueKey) {
    log_->insertChange(dataChange("A", 1, "L1", "G1"));
    log_->insertChange(dataChange("A", 2, "L2", "G2"));
    log_->insertChange(dataChange("A", 3, "L1", "G2"));
    auto log = reopen();
    // The third change shares L1 with the first and G2 with the second, so both are replaced and
    // only count 3 remains.
    EXPECT_EQ(countsOf(*log, "A", 0, false), (std::vector<std::uint64_t>{3}));
}

TEST_F(ChangeLogTest, RemovalsByGlobalIDByCreatorTimeAndOfUnknownTypes) {
    log_->insertChange(dataChange("A", 1, "L1", "G1"));
    log_->insertChange(baseHistory("A", 2, {{"A", 2}}));
    log_->insertChange(
        Change(static_cast<Change::Type>(7), "A", 3, VectorClock(), 0, "", "", false, nullptr));
    log_->insertChange(dataChange("A", 4, "L4", "G4"));
    log_->removeChange(*log_->dataChangeWithGlobalID("G1"));
    // The base-history change is removed by creator and count even though the clock given here is
    // empty.
    log_->removeChange(baseHistory("A", 2, {}));
    log_->removeChangeByCreatorTime("A", 3);
    // Removing an unknown local ID throws nothing and leaves the log unchanged.
    log_->removeDataChange("missing");
    auto log = reopen();
    EXPECT_EQ(countsOf(*log, "A", 0, false), (std::vector<std::uint64_t>{4}));
}

TEST_F(ChangeLogTest, AnOversizedPayloadIsRefusedBeforeAnythingIsWritten) {
    Change change = dataChange("A", 1, "L1", "G1");
    // A payload of 2147483648 bytes, one more than INT32_MAX, is refused, and the reopened log
    // shows nothing was stored.
    change.setSerializedData(std::make_shared<TernTest::HugeBytes>(2147483648u));
    EXPECT_EQ(errorMessageOf([&] { log_->insertChange(change); }),
              "Error with change log at '" + path_ +
                  "': Can't insert change with over-sized serialized data of 2147483648 bytes");
    auto log = reopen();
    EXPECT_TRUE(log->allCreatorIDs().empty());
}

TEST_F(ChangeLogTest, ATransactionKeepsAllOrNothing) {
    // The nested inTransaction runs within the outer one, so the insert and the clock commit
    // together.
    log_->inTransaction([&] {
        log_->insertChange(dataChange("A", 1, "L1", "G1"));
        log_->inTransaction([&] { log_->setVectorClock({{"A", 1}}); });
    });
    // The exception undoes both the insert of count 2 and the clock [A:2], then reaches the
    // caller.
    EXPECT_THROW(log_->inTransaction([&] {
        log_->insertChange(dataChange("A", 2, "L2", "G2"));
        log_->setVectorClock({{"A", 2}});
        throw Tern::Error("interrupted");
    }),
                 Tern::Error);
    auto log = reopen();
    EXPECT_EQ(countsOf(*log, "A", 0, false), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(log->vectorClock().description(), "[A:1]");
}

}  // namespace
