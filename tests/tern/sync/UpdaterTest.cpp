/*
 * Tests the updater of a SiteImp named "S": stamping a new local update with the site's next
 * count, putting a base-history update first when the new clock cannot be derived from the
 * existing base history, refusing data updates without a global ID, and keeping counts and clock
 * merges intact when a FaultyUpdateLog defers every completion to a pool. The fixture builds sites
 * over logs opened by name. A test closes a site by leaving a block scope, then reopens the log
 * under the same name to read what was written.
 */
#include "tern/sync/BHUpdater.h"

#include <gtest/gtest.h>

#include "tern/sync/SiteImp.h"
#include "tern/sync/SiteTestFixture.h"
#include "tern/sync/sitesim/FaultyUpdateLog.h"

namespace {

using Tern::VectorClock;
using Tern::Sync::SiteImp;
using Tern::Sync::Update;
using TernTest::completionMessage;
using TernTest::payload;

class UpdaterTest : public TernTest::SiteTestFixture {
  protected:
    // A site built without user data stands for a remote site; the first test checks that only
    // such a site's log keeps the update's payload.
    std::unique_ptr<SiteImp> site(bool withUserData, std::unique_ptr<Tern::Sync::UpdateLog> log) {
        std::unique_ptr<Tern::Sync::UserData> userData;
        if (withUserData) {
            userData = std::make_unique<Tern::Sync::InMemUserData>(newObjects());
        }
        return std::make_unique<SiteImp>(std::move(userData), std::move(log),
                                         std::make_unique<Tern::Sync::InMemSiteInfo>("S"),
                                         environment());
    }

    // Returns the completion's message; the tests read an empty string as success.
    std::string addNew(SiteImp& imp, Update update) {
        return completionMessage([&](auto done) {
            imp.updater().timestampAndAddNewLocalUpdate(std::make_unique<Update>(update), done);
        });
    }
};

TEST_F(UpdaterTest, TheFirstLocalUpdateTakesCountOneAndKeepsItsPayloadOnlyOnRemoteLogs) {
    // Both runs use their own file, so the second run starts from an empty log.
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "local site" : "remote site");
        const std::string name = local ? "local.db" : "remote.db";
        {
            auto imp = site(local, openLog(name));
            ASSERT_EQ(addNew(*imp, Update(Update::DataUpdate, "L1", "G1", "", 0, {}, 0,
                                          payload("K1:text"))),
                      "");
        }
        auto log = openLog(name);
        // Count 1 is the site's first, and 100 comes from the fixture's environment; "K1:text" is
        // the 7 bytes that only the remote log keeps.
        EXPECT_EQ(log->dump(),
                  local ? "L1:G1:<S:1>:100: [S:1]" : "L1:G1:<S:1>:100:(7 bytes) [S:1]");
    }
}

// The log holds base history S:2 with clock {S:2,T:5}, data update S:3, and clock
// {S:3,T:otherCounter}. With T:5, the base plus S:4 gives the full clock, so the new update simply
// takes S:4. With T:6, no base carries T:6, so base history S:4 with [S:4,T:6] is written first
// and the data update takes S:5.
TEST_F(UpdaterTest, ABaseHistoryUpdateComesFirstOnlyWhenTheClockCannotBeDerived) {
    struct Case {
        std::uint64_t otherCounter;
        const char* times;
        const char* newBaseClock;
    };
    for (const Case& c :
         {Case{5, "bhS:2 S:3 S:4 ", nullptr}, Case{6, "bhS:2 S:3 bhS:4 S:5 ", "[S:4,T:6]"}}) {
        SCOPED_TRACE(c.otherCounter);
        const std::string name = "log" + std::to_string(c.otherCounter) + ".db";
        {
            auto log = openLog(name);
            log->insertUpdate(
                Update(Update::BHUpdate, "", "", "S", 2, {{"S", 2}, {"T", 5}}, 0, nullptr),
                [](Tern::ErrorPtr error) { ASSERT_FALSE(error); });
            log->insertUpdate(Update(Update::DataUpdate, "L3", "G3", "S", 3, {}, 0, nullptr),
                              [](Tern::ErrorPtr error) { ASSERT_FALSE(error); });
            log->setVectorClock({{"S", 3}, {"T", c.otherCounter}},
                                [](Tern::ErrorPtr error) { ASSERT_FALSE(error); });
            auto imp = site(true, std::move(log));
            ASSERT_EQ(addNew(*imp, Update("L9", "G9")), "");
        }
        auto log = openLog(name);
        EXPECT_EQ(TernTest::creatorTimes(*log, "S"), c.times);
        if (c.newBaseClock) {
            auto base =
                TernTest::foundUpdate([&](auto done) { log->nearestBHUpdateBefore("S", 5, done); });
            ASSERT_TRUE(base);
            EXPECT_EQ(base->vectorClock().description(), c.newBaseClock);
        }
    }
}

// The message carries the stamp S:1 that was drawn, yet the log stays empty, because nothing is
// written.
TEST_F(UpdaterTest, ADataUpdateWithoutGlobalIDIsRefused) {
    auto imp = site(true, openLog("log.db"));
    EXPECT_EQ(addNew(*imp, Update("L1", ""))
                  .rfind("Missing globalDataID in to-be-inserted data update: L1::<S:1>:100:", 0),
              0u);
    EXPECT_EQ(imp->updateLog().dump(), "[]");
}

// A remote log completes later; a second stamp started before the first update is written must
// still get the next count.
TEST_F(UpdaterTest, StampsWaitForTheWritesBeforeThemWhenCompletionsArriveLater) {
    TernSim::SeededRandom random(1);
    TernSim::CallFaults faults(random);
    // With failBefore and failAfter at 0 and defer at 100, every roll in 0..99 defers, so each log
    // call waits in the pool.
    faults.setRates({0, 0, 100});
    TernSim::CompletionPool pool;
    auto imp =
        site(false, std::make_unique<TernSim::FaultyUpdateLog>(openLog("remote.db"), faults, pool));
    std::vector<std::string> results;
    for (int i = 1; i <= 3; ++i) {
        // All three stamps start before any write completes, which is exactly the ordering the
        // test's comment describes.
        imp->updater().timestampAndAddNewLocalUpdate(
            std::make_unique<Update>("", "G" + std::to_string(i)),
            [&](Tern::ErrorPtr error) { results.push_back(error ? error->message() : "ok"); });
    }
    // Nothing completes until the pool delivers.
    EXPECT_TRUE(results.empty());
    pool.deliverAll(random);
    EXPECT_EQ(results, (std::vector<std::string>{"ok", "ok", "ok"}));
    // Turning faults off makes the read below complete at once instead of waiting in the pool.
    faults.setEnabled(false);
    EXPECT_EQ(TernTest::creatorTimes(imp->updateLog(), "S"), "S:1 S:2 S:3 ");
}

// Two processes merge into one shared clock at once, their completions arriving later and
// interleaved: a clock read, merged and written back in separate steps would lose one entry.
TEST_F(UpdaterTest, ConcurrentClockMergesIntoASharedLogKeepEveryEntry) {
    TernSim::SeededRandom random(3);
    TernSim::CallFaults faults(random);
    // Again every log call is deferred, so the two merges' reads and writes can interleave when
    // the pool delivers them in random order.
    faults.setRates({0, 0, 100});
    TernSim::CompletionPool pool;
    openLog("shared.db");
    auto first =
        site(false, std::make_unique<TernSim::FaultyUpdateLog>(openLog("shared.db"), faults, pool));
    auto second =
        site(false, std::make_unique<TernSim::FaultyUpdateLog>(openLog("shared.db"), faults, pool));
    int merged = 0;
    first->clock().mergeVectorClock({{"A", 3}}, [&](Tern::ErrorPtr error) {
        EXPECT_FALSE(error);
        ++merged;
    });
    second->clock().mergeVectorClock({{"B", 2}}, [&](Tern::ErrorPtr error) {
        EXPECT_FALSE(error);
        ++merged;
    });
    pool.deliverAll(random);
    EXPECT_EQ(merged, 2);
    // A fresh connection reads the clock, so the check sees what reached the file and not a
    // connection's cached state.
    EXPECT_TRUE(TernTest::clockOf(*openLog("shared.db")).isEqual({{"A", 3}, {"B", 2}}));
}

}  // namespace
