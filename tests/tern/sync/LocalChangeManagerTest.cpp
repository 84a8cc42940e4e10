/*
 * Exercises LocalChangeManager against a real ChangeLog file. It covers how new local changes get
 * creator times from the site counter, when base-history changes are written or dropped so that
 * each data change's derived clock stays right, and that a failed replacement leaves the log as it
 * was. The fixture builds the log, then the time manager, then the manager over one file, with
 * physical time fixed at 1000. open() tears all three down and rebuilds them, so checks see what
 * reached the file.
 */
#include "tern/sync/LocalChangeManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "tern/Error.h"
#include "tern/sqlite/TemporaryFolder.h"
#include "tern/sync/HugeBytes.h"
#include "tern/sync/InMemSiteInfo.h"

namespace {

using Tern::VectorClock;
using Tern::Sync::Change;
using Tern::Sync::ChangeLog;
using Tern::Sync::InMemSiteInfo;
using Tern::Sync::LocalChangeManager;
using Tern::Sync::TimeManager;

// Base-history changes carry only a creator time and a full clock: no IDs, no physical time and no
// payload.
Change baseHistory(const std::string& creator, std::uint64_t count, VectorClock clock) {
    return Change(Change::BaseHistoryChange, creator, count, std::move(clock), 0, "", "", false,
                  nullptr);
}

// The change already has a creator time. Its local ID is "L" plus the global ID, the same form
// logNewChange uses.
Change stampedData(const std::string& creator, std::uint64_t count, const std::string& global) {
    return Change(Change::DataChange, creator, count, VectorClock(), 0, "L" + global, global, false,
                  nullptr);
}

// One site "S" with its change log; reopen() closes everything and opens the log again.
class LocalChangeManagerTest : public testing::Test {
  protected:
    LocalChangeManagerTest() { open(); }

    void open() {
        // The manager is built from the time manager and the log, and the time manager from the
        // log, so they are released in reverse order before the file is opened again.
        manager_.reset();
        time_.reset();
        log_.reset();
        log_ = std::make_unique<ChangeLog>(folder_.file("ChangeLog.db"));
        // The clock function always returns 1000, which becomes the physical time of every change
        // stamped through this fixture.
        time_ = std::make_unique<TimeManager>(site_, *log_, [] { return std::uint64_t(1000); });
        // keepsPayloads_ is read only here, so a test that changes it must call open() again for
        // the change to take effect.
        manager_ = std::make_unique<LocalChangeManager>(*time_, *log_, keepsPayloads_);
    }

    // The creator times and types of every change of `creator`, as "type:count".
    std::vector<std::string> rowsOf(const std::string& creator) {
        std::vector<std::string> rows;
        const auto query = log_->changesBySiteSince(creator, 0, false);
        while (const auto change = query->nextChange()) {
            // The type prints as its number: 0 is a data change and 1 a base-history change,
            // matching the first field of Change::description().
            rows.push_back(std::to_string(change->type()) + ":" +
                           std::to_string(change->creatorTime().count()));
        }
        return rows;
    }

    Change logNewChange(const std::string& global) {
        Change change("L" + global, global);
        // Stamping takes the next site count and the physical time. As the tests below show, it
        // may first log a base-history change and so use up a count. addChange then stores the
        // stamped change.
        manager_->timestampNewLocalChange(change);
        manager_->addChange(change);
        return change;
    }

    TernTest::TemporaryFolder folder_;
    InMemSiteInfo site_{"S"};
    bool keepsPayloads_ = false;
    std::unique_ptr<ChangeLog> log_;
    std::unique_ptr<TimeManager> time_;
    std::unique_ptr<LocalChangeManager> manager_;
};

TEST_F(LocalChangeManagerTest, TheFirstChangeOfAFreshLogNeedsNoBaseHistory) {
    const Change change = logNewChange("G1");
    EXPECT_EQ(change.creatorTime().description(), "<S:1>");
    EXPECT_EQ(change.physicalTime(), 1000u);
    // Reopening shows that the file holds only the data row at count 1. With no earlier history,
    // the clock [S:1] can be derived without a base-history change.
    open();
    EXPECT_EQ(rowsOf("S"), (std::vector<std::string>{"0:1"}));
    EXPECT_EQ(log_->vectorClock().description(), "[S:1]");
    EXPECT_EQ(site_.siteCounter(), 1u);
}

// A new base-history change is written exactly when the derived clock would miss what the site
// has seen since its last one.
TEST_F(LocalChangeManagerTest, ABaseHistoryChangeIsWrittenWhenTheDerivedClockFallsBehind) {
    struct Case {
        VectorClock logClock;
        std::vector<std::string> rows;
        std::uint64_t count;
    };
    // In the first case the log clock still has T:5, which the base history at S:2 already
    // records, so the new change takes count 4 directly. In the second case the clock has T:6, so
    // a base-history change takes count 4 and the data change takes count 5.
    const std::vector<Case> cases = {
        {{{"S", 3}, {"T", 5}}, {"1:2", "0:3", "0:4"}, 4},
        {{{"S", 3}, {"T", 6}}, {"1:2", "0:3", "1:4", "0:5"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logClock.description());
        // Both cases reuse one file, so every row of counts 0 to 9 is removed first to start each
        // case from an empty log.
        log_->inTransaction([&] {
            for (const auto& creator : log_->allCreatorIDs()) {
                for (std::uint64_t count = 0; count <= 9; ++count) {
                    log_->removeChangeByCreatorTime(creator, count);
                }
            }
        });
        // The base history at S:2 records T at 5, and the data change at S:3 derives its clock
        // from it.
        log_->insertChange(baseHistory("S", 2, {{"S", 2}, {"T", 5}}));
        log_->insertChange(stampedData("S", 3, "G3"));
        log_->setVectorClock(c.logClock);
        site_.setSiteCounter(3);

        const Change change = logNewChange("G9");
        EXPECT_EQ(change.creatorTime().count(), c.count);
        open();
        EXPECT_EQ(rowsOf("S"), c.rows);
        // Either way, the clock derived for the new count carries T's entry from the log clock, 5
        // or 6.
        EXPECT_EQ(time_->creatorTimeToVectorClock("S", c.count).description(),
                  VectorClock({{"S", c.count}, {"T", c.logClock.counter("T")}}).description());
    }
}

TEST_F(LocalChangeManagerTest, BaseHistoryThatServesNoDataChangeIsRemoved) {
    manager_->addChange(baseHistory("T", 2, {{"T", 2}}));
    manager_->addChange(stampedData("T", 3, "G3"));
    manager_->addChange(baseHistory("T", 4, {{"T", 4}, {"S", 1}}));
    manager_->addChange(stampedData("T", 5, "G5"));
    manager_->addChange(baseHistory("T", 6, {{"T", 6}, {"S", 2}}));
    // Two base-history changes in a row: the earlier one serves nothing.
    manager_->addChange(baseHistory("T", 7, {{"T", 7}, {"S", 3}}));
    // T:6 is gone because T:7 followed it with no data change between. T:2 and T:4 stay, each
    // serving the data change right after it.
    EXPECT_EQ(rowsOf("T"), (std::vector<std::string>{"1:2", "0:3", "1:4", "0:5", "1:7"}));
    // Removing the only data change between two base-history changes voids the earlier one.
    manager_->eraseDataChange(*log_->dataChangeWithGlobalID("G5"));
    open();
    // After the erase, T:4 is followed directly by T:7, so it is dropped as well. T:7 stays
    // although no data change follows it.
    EXPECT_EQ(rowsOf("T"), (std::vector<std::string>{"1:2", "0:3", "1:7"}));
    // The clock keeps the highest count per site, taken here from the last base history and its
    // entries.
    EXPECT_EQ(log_->vectorClock().description(), "[S:3,T:7]");
}

TEST_F(LocalChangeManagerTest, AReplacementThatFailsKeepsTheOldRecordAndClock) {
    keepsPayloads_ = true;
    // With payloads kept, the replacement's 2^31-byte payload has to be stored. HugeBytes makes
    // the test fail if its bytes are read rather than refused.
    open();
    const Change old = logNewChange("G1");
    Change replacement("LG1", "G1");
    manager_->timestampNewLocalChange(replacement);
    replacement.setSerializedData(std::make_shared<TernTest::HugeBytes>(2147483648u));
    EXPECT_THROW(manager_->replaceDataChange(old, replacement), Tern::Error);
    open();
    const auto kept = log_->dataChangeWithGlobalID("G1");
    ASSERT_TRUE(kept);
    // The replacement was already stamped, with count 2, yet after reopening the old change at
    // <S:1> is still logged and the clock is still [S:1].
    EXPECT_EQ(kept->creatorTime().description(), "<S:1>");
    EXPECT_EQ(log_->vectorClock().description(), "[S:1]");
}

// A clock written apart from the rows it covers (by an older version, or restored from a backup)
// must not make the site issue a stored creator time again.
TEST_F(LocalChangeManagerTest, OpeningRaisesTheClockToTheStoredCounts) {
    log_->insertChange(stampedData("S", 7, "G7"));
    log_->insertChange(stampedData("T", 4, "G4"));
    log_->insertChange(stampedData("U", 9, "G9"));
    log_->setVectorClock({{"S", 3}, {"T", 2}});
    site_.setSiteCounter(3);
    // The stored rows exceed the clock for S (7 against 3) and T (4 against 2), so opening raises
    // both entries to the row counts. U has rows but no clock entry and stays absent.
    open();
    EXPECT_EQ(log_->vectorClock().description(), "[S:7,T:4]");
    // T's entry is newer than any base history of S, so a base-history change takes count 8.
    EXPECT_EQ(logNewChange("G8").creatorTime().description(), "<S:9>");
    EXPECT_EQ(site_.siteID(), "S");
}

TEST_F(LocalChangeManagerTest, AReplacementTakesOverTheItemsRecord) {
    const Change old = logNewChange("G1");
    logNewChange("G2");
    Change replacement("LG1", "G1");
    manager_->timestampNewLocalChange(replacement);
    manager_->replaceDataChange(old, replacement);
    open();
    // The replacement is stamped count 3, after G2's count 2. G1's row at count 1 is gone, and the
    // local ID LG1 now resolves to count 3.
    EXPECT_EQ(rowsOf("S"), (std::vector<std::string>{"0:2", "0:3"}));
    EXPECT_EQ(log_->dataChangeWithLocalID("LG1")->creatorTime().count(), 3u);
}

}  // namespace
