/*
 * Builds a sending and a receiving site and checks which updates the receiver's fetcher hands out
 * from the sender's log, and in what order. Each site is a `SiteImp` over its own log file. `add`
 * writes an update to a site's log and merges that update's effective clock into the site's clock.
 * `fetchAll` walks the fetcher, recording each update as creator, count and effective clock, then
 * whether the walk ended with an error. The cases cover skipping what the receiver already has,
 * putting causal order before creator order, deriving full clocks from base history, and a long
 * walk that must not grow the stack.
 */
#include "tern/sync/BHUpdateFetcher.h"

#include <gtest/gtest.h>

#include "tern/sqlite/SQLite.h"
#include "tern/sync/SiteImp.h"
#include "tern/sync/SiteTestFixture.h"

namespace {

using Tern::VectorClock;
using Tern::Sync::SiteImp;
using Tern::Sync::Update;

class UpdateFetcherTest : public TernTest::SiteTestFixture {
  protected:
    std::unique_ptr<SiteImp> site(const std::string& siteID) {
        // Each site gets its own database file named after its ID, so no two sites share a log.
        return std::make_unique<SiteImp>(nullptr, openLog(siteID + ".db"),
                                         std::make_unique<Tern::Sync::InMemSiteInfo>(siteID),
                                         environment());
    }

    static void add(SiteImp& site, const Update& update) {
        // The site's clock is kept covering every update in its log, because the fetcher is given
        // the sender's clock alongside the sender's log.
        site.updateLog().insertUpdate(update, [](Tern::ErrorPtr error) { ASSERT_FALSE(error); });
        site.clock().mergeVectorClock(update.effectiveVectorClock(),
                                      [](Tern::ErrorPtr error) { ASSERT_FALSE(error); });
    }

    // The stored clock is left empty, so the effective clock is only the creator time: `data("A",
    // 3)` shows as [A:3].
    static Update data(const std::string& creator, std::uint64_t count, VectorClock clock = {}) {
        return Update(Update::DataUpdate, "", "G-" + creator + std::to_string(count), creator,
                      count, std::move(clock), 0, nullptr);
    }

    // The updates handed out, as "A1[clock] ...", and the end's error message.
    std::string fetchAll() {
        std::string text;
        // The receiver builds the fetcher and compares the sender's log and clock against its own
        // state.
        auto fetcher = receiver->newUpdateFetcher(sender->updateLog(), sender->clock());
        bool ended = false;
        fetcher->fetchEachUpdate(
            [&](Tern::ErrorPtr error, std::unique_ptr<Update> update,
                Tern::Async::Completion next) {
                ASSERT_FALSE(error);
                text += update->creatorTime().siteID() +
                        std::to_string(update->creatorTime().count()) +
                        update->effectiveVectorClock().description() + " ";
                // Passing a null error asks for the next update; the end handler runs once the
                // walk is over.
                next(nullptr);
            },
            [&](Tern::ErrorPtr error) {
                ended = true;
                if (error) {
                    text += "error: " + error->message();
                }
            });
        // The walk is expected to finish before `fetchEachUpdate` returns.
        EXPECT_TRUE(ended);
        return text;
    }

    std::unique_ptr<SiteImp> sender = site("SENDER");
    std::unique_ptr<SiteImp> receiver = site("RECEIVER");
};

TEST_F(UpdateFetcherTest, NothingIsHandedOutWhenTheReceiverHasEverything) {
    add(*sender, data("A", 1));
    add(*receiver, data("A", 1));
    EXPECT_EQ(fetchAll(), "");
}

TEST_F(UpdateFetcherTest, CausalOrderFirstAndTheLowerCreatorAmongConcurrentUpdates) {
    struct Case {
        const char* name;
        std::vector<Update> updates;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"independent creators",
         {data("A", 1), data("A", 2), data("A", 3), data("B", 1)},
         "A1[A:1] A2[A:2] A3[A:3] B1[B:1] "},
        {"a lower creator that depends on a higher one",
         {Update(Update::BHUpdate, "", "", "A", 1, {{"A", 1}, {"B", 2}}, 0, nullptr), data("B", 1),
          data("B", 2)},
         "B1[B:1] B2[B:2] A1[A:1,B:2] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh sites with their own file names, so no case reads an earlier case's
        // logs.
        sender = site(std::string("SENDER-") + c.name);
        receiver = site(std::string("RECEIVER-") + c.name);
        for (const Update& update : c.updates) {
            add(*sender, update);
        }
        EXPECT_EQ(fetchAll(), c.expected);
    }
}

TEST_F(UpdateFetcherTest, DataUpdatesGetTheirFullClocksFromTheReceiversBaseHistory) {
    const Update base(Update::BHUpdate, "", "", "A", 4, {{"A", 4}, {"B", 2}}, 0, nullptr);
    add(*receiver, base);
    add(*sender, base);
    // A5 has no stored clock, yet it is handed out as [A:5,B:2]: the B entry comes from the base
    // history at A4 that both sites hold.
    add(*sender, data("A", 5));
    EXPECT_EQ(fetchAll(), "A5[A:5,B:2] ");
}

TEST_F(UpdateFetcherTest, ManyUpdatesAreHandedOutInConstantStack) {
    // Completions arrive synchronously from SQLite; a recursive walk would overflow long before.
    {
        auto& database = static_cast<Tern::Sync::SQLiteUpdateLog&>(sender->updateLog()).database();
        // Writes 5000 rows for creator A, counts 1 to 5000, directly through SQL, and sets the
        // sender's clock to "A 5000" so the fetcher treats all of them as new.
        database.exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
            "insert into Updates (type, globalDataID, creatorID, creatorCount, physicalTime) "
            "select 0, 'G' || i, 'A', i, 0 from n; insert into VectorClock (rowid, vc) values (1, "
            "'A 5000')");
    }
    std::uint64_t handedOut = 0;
    auto fetcher = receiver->newUpdateFetcher(sender->updateLog(), sender->clock());
    fetcher->fetchEachUpdate(
        [&](Tern::ErrorPtr, std::unique_ptr<Update> update, Tern::Async::Completion next) {
            // Updates must arrive in count order with none skipped.
            EXPECT_EQ(update->creatorTime().count(), ++handedOut);
            next(nullptr);
        },
        [](Tern::ErrorPtr error) { EXPECT_FALSE(error); });
    EXPECT_EQ(handedOut, 5000u);
}

}  // namespace
