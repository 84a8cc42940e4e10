/*
 * These tests cover LocalSite syncing with RemoteSites over SQLite logs, using the fixture's fixed
 * time and collected trace. The SiteTest fixture can wrap a remote's log in a FaultyUpdateLog,
 * driven by a seeded random source, CallFaults and a CompletionPool that later delivers
 * completions. The tests check the receive-then-send order, the queueing of overlapping syncs and
 * how failures are reported. They also check what reaches a remote's log, the setting aside of
 * objects that fail to serialize, ID translation in the update register, and convergence of two
 * sites through a shared hub log.
 */
#include "tern/sync/LocalSite.h"

#include <gtest/gtest.h>

#include <set>

#include "tern/sync/SiteTestFixture.h"
#include "tern/sync/sitesim/FaultyUpdateLog.h"

namespace {

using Tern::Sync::LocalSite;
using Tern::Sync::RemoteSite;
using Tern::Sync::Update;
using TernTest::completionMessage;
using TernTest::payload;

class SiteTest : public TernTest::SiteTestFixture {
  protected:
    // A remote site whose log goes through faults the test controls.
    std::unique_ptr<RemoteSite> faultyRemote(const std::string& siteID) {
        return std::make_unique<RemoteSite>(
            std::make_unique<TernSim::FaultyUpdateLog>(openLog(siteID + ".db"), faults, pool),
            std::make_unique<Tern::Sync::InMemSiteInfo>(siteID), environment());
    }

    // Gives the empty string when the call succeeds and the error text otherwise, as the
    // expectations below compare.
    std::string record(const std::function<void(Tern::Async::Completion)>& start) {
        return completionMessage(start);
    }

    // Creates an object and registers it; returns its local data ID.
    std::string create(LocalSite& site, Objects& store, const std::string& text,
                       const std::string& globalID) {
        const std::string localID = store.add(payload(text));
        // Registration is expected to succeed. Each new update takes the next count in LOCAL's
        // clock, so the first object created is LOCAL:1.
        EXPECT_EQ(record([&](auto done) {
                      site.updateRegister().addNewDataUpdate(localID, globalID, done);
                  }),
                  "");
        return localID;
    }

    std::vector<std::string> syncResults;
    // Each finished sync appends "ok" or its error text, so the vector records completions in
    // order.
    Tern::Async::Completion collectSync() {
        return [this](Tern::ErrorPtr error) {
            syncResults.push_back(error ? error->message() : "ok");
        };
    }

    // Declared before faults because faults is built from it, and members are initialized in
    // declaration order.
    TernSim::SeededRandom random{7};
    TernSim::CallFaults faults{random};
    TernSim::CompletionPool pool;
    std::shared_ptr<Objects> objects = newObjects();
    std::unique_ptr<LocalSite> local = localSite("LOCAL", objects);
};

// With no remotes, the handler runs before sync returns and nothing is traced.
TEST_F(SiteTest, WithoutRemoteSitesASyncCompletesAtOnce) {
    local->sync(collectSync());
    EXPECT_EQ(syncResults, std::vector<std::string>{"ok"});
    EXPECT_EQ(trace, "");
    EXPECT_FALSE(local->isSyncing());
}

TEST_F(SiteTest, ReceivesFromEachRemoteThenSendsToAllAndAFailingRemoteHoldsUpNoOther) {
    faults.setRates({100, 0, 0});
    auto failing = faultyRemote("R1");
    auto working = remoteSite("R2");
    local->addRemoteSite(*failing);
    local->addRemoteSite(*working);
    create(*local, *objects, "K1:one", "G1");

    local->sync(collectSync());
    std::string banners;
    // Keeps only the trace lines that do not start with a tab (the per-direction banners) and
    // joins them with "; ".
    for (std::size_t start = 0, end; (end = trace.find('\n', start)) != std::string::npos;
         start = end + 1) {
        if (trace[start] != '\t') {
            banners += trace.substr(start, end - start) + "; ";
        }
    }
    // Every receive comes before any send, in the order the remotes were added, even though R1
    // fails.
    EXPECT_EQ(banners, "R1 -> LOCAL; R2 -> LOCAL; LOCAL -> R1; LOCAL -> R2; ");
    ASSERT_EQ(syncResults.size(), 1u);
    // The single result carries R1's simulated network failure.
    EXPECT_NE(syncResults[0].find("Simulated network failure"), std::string::npos);
    EXPECT_NE(syncResults[0].find("; "), std::string::npos) << "both sends of R1 reported";
    // R2 still received LOCAL's update despite R1 failing.
    EXPECT_EQ(TernTest::creatorTimes(*openLog("R2.db"), "LOCAL"), "LOCAL:1 ");
}

TEST_F(SiteTest, SyncsQueueBehindEachOtherAndEveryHandlerIsCalled) {
    // The three syncs stay pending after the calls return; they finish only as the pool delivers
    // completions.
    faults.setRates({0, 0, 100});
    auto remote = faultyRemote("R1");
    local->addRemoteSite(*remote);
    create(*local, *objects, "K1:one", "G1");
    local->sync(nullptr);
    local->sync(collectSync());
    local->sync(collectSync());
    EXPECT_TRUE(local->isSyncing());
    EXPECT_TRUE(syncResults.empty());
    while (pool.deliverOne(random)) {
        // isSyncing stays true until the second handled sync reports. The handlerless first sync
        // adds no entry.
        EXPECT_EQ(local->isSyncing(), syncResults.size() < 2);
    }
    EXPECT_EQ(syncResults, (std::vector<std::string>{"ok", "ok"}));
    EXPECT_FALSE(local->isSyncing());
}

// A failed sync without a handler must not stop the syncs queued after it.
TEST_F(SiteTest, AFailedSyncWithoutHandlerDoesNotStopTheNextOne) {
    auto remote = faultyRemote("R1");
    local->addRemoteSite(*remote);
    // Makes R1's vectorClock call fail, so one sync fails with no handler; the test expects the
    // later sync still to run and report ok.
    faults.failCall("vectorClock", 1);
    local->sync(nullptr);
    local->sync(collectSync());
    EXPECT_EQ(syncResults, std::vector<std::string>{"ok"});
    EXPECT_FALSE(local->isSyncing());
}

TEST_F(SiteTest, SentUpdatesCarryPayloadsButNoLocalIDs) {
    auto remote = remoteSite("R1");
    local->addRemoteSite(*remote);
    const std::string kept = create(*local, *objects, "K1:kept", "G1");
    // G1 takes LOCAL:1 and G2 LOCAL:2, and recording G2's deletion gives it LOCAL:3, which is also
    // the clock shown in both dumps.
    const std::string deleted = create(*local, *objects, "K2:gone", "G2");
    objects->remove(deleted);
    EXPECT_EQ(record([&](auto done) { local->updateRegister().refreshDeletedData(deleted, done); }),
              "");
    // A placeholder has no creator time and is never sent.
    EXPECT_EQ(record([&](auto done) { local->updateRegister().addDataUpdate("L9", "G9", done); }),
              "");
    local->sync(collectSync());
    ASSERT_EQ(syncResults, std::vector<std::string>{"ok"});
    remote.reset();

    auto log = openLog("R1.db");
    // R1 holds no local IDs: G1 carries its 7-byte payload "K1:kept", while G2 is a tombstone
    // without one.
    EXPECT_EQ(log->dump(), ":G1:<LOCAL:1>:100:(7 bytes) :G2:<LOCAL:3>:100: [LOCAL:3]");
    auto localLog = openLog("LOCAL.db");
    // LOCAL's log keeps the kept object's local ID. It drops the deleted one's ID, and it keeps L9
    // with an empty creator time.
    EXPECT_EQ(localLog->dump(), kept + ":G1:<LOCAL:1>:100: :G2:<LOCAL:3>:100: L9:G9::0: [LOCAL:3]");
}

// User data that cannot serialize the objects the test names, as a corrupt row would.
class PartlyUnserializableUserData : public Tern::Sync::UserData {
  public:
    // The broken set is shared, so the test can change which local IDs fail after the site is
    // built. Every call except serialize forwards to an InMemUserData over the same objects.
    PartlyUnserializableUserData(std::shared_ptr<Tern::Sync::InMemUserData::Objects> objects,
                                 std::shared_ptr<std::set<std::string>> broken)
        : objects_(std::move(objects)), broken_(std::move(broken)) {}

    void insertUserData(Payload payload,
                        Tern::Async::CompletionHandler<std::string> handler) override {
        objects_.insertUserData(std::move(payload), std::move(handler));
    }
    void modifyUserData(const std::string& localDataID, Payload payload,
                        Tern::Async::Completion handler) override {
        objects_.modifyUserData(localDataID, std::move(payload), std::move(handler));
    }
    void removeUserData(const std::string& localDataID, Tern::Async::Completion handler) override {
        objects_.removeUserData(localDataID, std::move(handler));
    }
    void serializeUserData(const std::string& localDataID,
                           Tern::Async::CompletionHandler<Payload> handler) override {
        if (broken_->count(localDataID) != 0) {
            handler(Tern::makeError("unreadable " + localDataID), nullptr);
            return;
        }
        objects_.serializeUserData(localDataID, std::move(handler));
    }

  private:
    Tern::Sync::InMemUserData objects_;
    std::shared_ptr<std::set<std::string>> broken_;
};

// One object that cannot be serialized must not keep the site's later updates from leaving it,
// and once it serializes again it reaches the receivers.
TEST_F(SiteTest, AnObjectThatFailsToSerializeAgainIsSetAsideAndSentOnceItSerializes) {
    auto broken = std::make_shared<std::set<std::string>>();
    // Replaces the fixture's site with one over the same objects and LOCAL.db, but with the partly
    // unserializable user data.
    local = std::make_unique<LocalSite>(
        std::make_unique<PartlyUnserializableUserData>(objects, broken), openLog("LOCAL.db"),
        std::make_unique<Tern::Sync::InMemSiteInfo>("LOCAL"), environment());
    auto remote = remoteSite("R1");
    local->addRemoteSite(*remote);
    const std::string unreadable = create(*local, *objects, "K1:one", "G1");
    create(*local, *objects, "K2:two", "G2");
    broken->insert(unreadable);

    local->sync(collectSync());
    local->sync(collectSync());
    // The first sync reports the serialize error. The second one succeeds because the object has
    // been set aside instead of blocking G2.
    ASSERT_EQ(syncResults, (std::vector<std::string>{"unreadable " + unreadable, "ok"}));
    EXPECT_NE(trace.find("SET ASIDE: "), std::string::npos) << trace;

    broken->clear();
    local->sync(collectSync());
    EXPECT_EQ(syncResults.back(), "ok");
    remote.reset();
    local.reset();
    // After it serializes again, G1 is sent with a new creator time, LOCAL:3, after G2 at LOCAL:2.
    // Both payloads are 6 bytes.
    EXPECT_EQ(openLog("R1.db")->dump(),
              ":G2:<LOCAL:2>:100:(6 bytes) :G1:<LOCAL:3>:100:(6 bytes) [LOCAL:3]");
}

TEST_F(SiteTest, TheRegisterTranslatesIDsAndRefusesUnknownObjects) {
    const std::string localID = create(*local, *objects, "K1:one", "G1");
    auto& registry = local->updateRegister();
    struct Lookup {
        std::string local;
        bool tombstone;
    };
    auto globalToLocal = [&](const std::string& globalID) {
        // Starts at "?" and tombstone true, so a handler that never ran would show. The handler
        // must run before the lambda returns.
        Lookup result{"?", true};
        registry.globalToLocalDataID(globalID,
                                     [&](Tern::ErrorPtr error, std::string id, bool gone) {
                                         EXPECT_FALSE(error);
                                         result = {id, gone};
                                     });
        return result;
    };
    std::string globalID = "?";
    registry.localToGlobalDataID(localID, [&](Tern::ErrorPtr, std::string id) { globalID = id; });
    EXPECT_EQ(globalID, "G1");
    registry.localToGlobalDataID("L404", [&](Tern::ErrorPtr, std::string id) { globalID = id; });
    // An unknown local ID yields an empty global ID. An unknown global ID yields an empty local ID
    // and no tombstone.
    EXPECT_EQ(globalID, "");
    EXPECT_EQ(globalToLocal("G404").local, "");
    EXPECT_FALSE(globalToLocal("G404").tombstone);

    EXPECT_EQ(record([&](auto done) { registry.refreshModifiedData("L404", done); }),
              "No data update matches local data ID 'L404'");
    EXPECT_EQ(record([&](auto done) { registry.refreshDeletedData(localID, done); }), "");
    EXPECT_EQ(globalToLocal("G1").local, "");
    // After the deletion G1 maps to no local object and is reported as a tombstone.
    EXPECT_TRUE(globalToLocal("G1").tombstone);
    local.reset();
    // The deletion gave G1 the new creator time LOCAL:2 and removed its local ID from the log.
    EXPECT_EQ(openLog("LOCAL.db")->dump(), ":G1:<LOCAL:2>:100: [LOCAL:2]");
}

TEST_F(SiteTest, TwoSitesConvergeThroughAHub) {
    auto otherObjects = newObjects();
    auto other = localSite("OTHER", otherObjects);
    auto hubForLocal = remoteSite("HUB");
    // Both sites reach HUB.db through separate RemoteSite objects, so what one sends the other
    // receives.
    auto hubForOther = std::make_unique<RemoteSite>(
        openLog("HUB.db"), std::make_unique<Tern::Sync::InMemSiteInfo>("HUB"), environment());
    local->addRemoteSite(*hubForLocal);
    other->addRemoteSite(*hubForOther);

    const std::string first = create(*local, *objects, "K1:one", "G1");
    create(*local, *objects, "K2:two", "G2");
    local->sync(collectSync());
    other->sync(collectSync());
    // LOCAL's sync sends both objects to the hub, and OTHER's sync then receives them.
    ASSERT_EQ(otherObjects->payloads().size(), 2u);

    // Concurrent edits of K1: the later one wins on both sites; OTHER deletes K2.
    objects->set(first, payload("K1:local edit"));
    EXPECT_EQ(record([&](auto done) { local->updateRegister().refreshModifiedData(first, done); }),
              "");
    // OTHER's edit of K1 is stamped at 200, later than LOCAL's at 100, so it should win on both
    // sites.
    now = 200;
    // find matches by the fixture's key, the text before the first ':', so "K1:" locates the K1
    // object whatever its text.
    const std::string otherFirst = otherObjects->find(*payload("K1:"));
    otherObjects->set(otherFirst, payload("K1:other edit"));
    EXPECT_EQ(
        record([&](auto done) { other->updateRegister().refreshModifiedData(otherFirst, done); }),
        "");
    const std::string otherSecond = otherObjects->find(*payload("K2:"));
    otherObjects->remove(otherSecond);
    EXPECT_EQ(
        record([&](auto done) { other->updateRegister().refreshDeletedData(otherSecond, done); }),
        "");
    // Two rounds are needed: in the first, LOCAL sends its edit and OTHER receives it and sends
    // its own; in the second, LOCAL receives OTHER's changes.
    for (int round = 0; round < 2; ++round) {
        local->sync(collectSync());
        other->sync(collectSync());
    }
    // Two syncs before the edits plus four in the rounds give six results.
    EXPECT_EQ(syncResults, std::vector<std::string>(6, "ok"));
    for (const auto* store : {objects.get(), otherObjects.get()}) {
        // K2's deletion reached LOCAL too, so only K1 remains on each site.
        ASSERT_EQ(store->payloads().size(), 1u);
        EXPECT_EQ(TernTest::textOf(store->payloads().begin()->second), "K1:other edit");
    }
}

}  // namespace
