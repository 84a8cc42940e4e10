#include "tern/sync/RemoteChangeIntegrator.h"

#include <gtest/gtest.h>

#include "tern/sync/ChangeSequencer.h"
#include "tern/sync/IntegrationFixture.h"
#include "tern/sync/memory/MemoryAppData.h"

namespace {

using Tern::VectorClock;
using Tern::Sync::Change;
using Tern::Sync::LocalAppData;
using TernTest::IntegrationFixture;

class RemoteChangeIntegratorTest : public IntegrationFixture {};

TEST_F(RemoteChangeIntegratorTest, SequencingPutsEachChangeAfterThoseItDependsOn) {
    // A's first change saw B's first; B's second saw A's first; A's second and B's second are
    // concurrent.
    remoteBaseHistory("A", 1, {{"A", 1}, {"B", 1}});
    remoteData("A", 2, "GA2", "a2", 10);
    remoteData("B", 1, "GB1", "b1", 10);
    remoteBaseHistory("B", 2, {{"A", 1}, {"B", 2}});
    remoteData("B", 3, "GB3", "b3", 10);
    VectorClock start;
    Tern::Sync::ChangeSequencer sequencer(client_.downloadLog(), time_, start, true);
    std::vector<std::string> order;
    while (auto change = sequencer.nextChange()) {
        order.push_back(change->creatorTime().description());
        // What a data change derives its clock from must be in the engine's log by then.
        if (change->type() == Change::BaseHistoryChange) {
            manager_.addChange(*change);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"<B:1>", "<A:1>", "<A:2>", "<B:2>", "<B:3>"}));
}

TEST_F(RemoteChangeIntegratorTest, ABaseHistoryChangeGivesTheFollowingDataChangeItsClock) {
    localWrite("G1", "k1|local", 5);
    remoteBaseHistory("R", 1, {{"L", 1}, {"R", 1}});
    remoteData("R", 2, "G1", "k1|remote", 1);
    integrator_.integrate(client_);
    // The remote change saw the local one, so it replaces it although it is older by the clock
    // on the wall.
    EXPECT_EQ(contentOf("G1"), "k1|remote");
    EXPECT_EQ(time_.vectorClock().description(), "[L:1,R:2]");
    EXPECT_EQ(downloadLogSize(), 0u);
}

// Remote changes against the local version of the same item, ordered by their clocks.
TEST_F(RemoteChangeIntegratorTest, MergeCases) {
    struct Case {
        const char* name;
        bool localDeleted;
        bool remoteSawLocal;  // else the local version saw the remote one
        const char* remotePayload;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"newer live over live", false, true, "k|new", "k|new"},
        {"newer deletion over live", false, true, nullptr, "(deleted)"},
        {"newer live over deletion", true, true, "k|new", "k|new"},
        {"newer deletion over deletion", true, true, nullptr, "(deleted)"},
        {"older live", false, false, "k|old", "k|local"},
        {"older deletion", false, false, nullptr, "k|local"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string global = "G" + std::to_string(++round);
        const std::string creator = "R" + std::to_string(round);
        if (!c.remoteSawLocal) {
            remoteData(creator, 1, global, c.remotePayload, 100);
            integrator_.integrate(client_);
        }
        localWrite(global, "k|local", 50);
        if (c.localDeleted) {
            localDelete(global, 50);
        }
        if (c.remoteSawLocal) {
            VectorClock seen = time_.vectorClock();
            seen.set(creator, 1);
            remoteBaseHistory(creator, 1, seen);
            remoteData(creator, 2, global, c.remotePayload, 1);
            integrator_.integrate(client_);
        } else {
            // Delivered again: the local clock covers it.
            remoteData(creator, 1, global, c.remotePayload, 100);
            integrator_.integrate(client_);
        }
        EXPECT_EQ(contentOf(global), c.expected);
        EXPECT_EQ(downloadLogSize(), 0u);
    }
}

// Concurrent versions: the application's verdict, then the later physical time, then the
// tie-break on what both sides see. Each case is run on both sides of the conflict, which must
// pick the same winner.
TEST_F(RemoteChangeIntegratorTest, ConflictPicksAreTheSameOnBothSides) {
    struct Side {
        const char* creator;
        const char* payload;  // none: deleted
        std::uint64_t time;
    };
    struct Case {
        const char* name;
        Side a;
        Side b;
        const char* winner;
    };
    const std::vector<Case> cases = {
        {"later time wins", {"A", "k|a", 20}, {"B", "k|bb", 10}, "k|a"},
        {"later deletion wins", {"A", nullptr, 20}, {"B", "k|b", 10}, "(deleted)"},
        {"tie: longer payload", {"A", "k|aaa", 10}, {"B", "k|b", 10}, "k|aaa"},
        {"tie: greater bytes", {"A", "k|a", 10}, {"B", "k|b", 10}, "k|b"},
        {"tie: live over deletion", {"A", nullptr, 10}, {"B", "k|b", 10}, "k|b"},
        {"two deletions", {"A", nullptr, 10}, {"B", nullptr, 20}, "(deleted)"},
    };
    for (const Case& c : cases) {
        for (const bool localIsA : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (localIsA ? ", local A" : ", local B"));
            const Side& local = localIsA ? c.a : c.b;
            const Side& remote = localIsA ? c.b : c.a;
            const std::string global = std::string("G-") + c.name + (localIsA ? "A" : "B");
            localWrite(global, local.payload ? local.payload : "k|gone", local.time);
            if (!local.payload) {
                localDelete(global, local.time);
            }
            const std::uint64_t count = time_.vectorClock().counter(remote.creator) + 1;
            remoteData(remote.creator, count, global, remote.payload, remote.time);
            integrator_.integrate(client_);
            EXPECT_EQ(contentOf(global), c.winner);
            // Whoever won, this site has now seen the remote version.
            EXPECT_EQ(time_.vectorClock().counter(remote.creator), count);
        }
    }
}

TEST_F(RemoteChangeIntegratorTest, TheApplicationsVerdictOverridesPhysicalTime) {
    struct Case {
        int verdict;
        const char* expected;
    };
    for (const Case& c :
         {Case{LocalAppData::KeepLocal, "k|local"}, Case{LocalAppData::TakeRemote, "k|remote"}}) {
        const std::string global = "G" + std::to_string(c.verdict);
        appData_.setJudge([&](const std::string&, const Tern::Bytes*) { return c.verdict; });
        localWrite(global, "k|local", c.verdict == LocalAppData::KeepLocal ? 1 : 99);
        remoteData("R" + std::to_string(c.verdict), 1, global, "k|remote", 50);
        integrator_.integrate(client_);
        EXPECT_EQ(contentOf(global), c.expected);
    }
}

TEST_F(RemoteChangeIntegratorTest, ANewRemoteItemFindsTheObjectAnEarlierAttemptMade) {
    // A crash after the object was written and before the log recorded it.
    const std::string existing = appData_.create("key|first");
    remoteData("R", 1, "G1", "key|second", 10);
    integrator_.integrate(client_);
    EXPECT_EQ(appData_.objects().size(), 1u);
    EXPECT_EQ(log_.dataChangeWithGlobalID("G1")->localDataID(), existing);
    EXPECT_EQ(contentOf("G1"), "key|second");
}

TEST_F(RemoteChangeIntegratorTest, ChangesOfUnknownTypesAreDroppedAndTheOthersIntegrated) {
    client_.downloadLog().insertChange(
        Change(static_cast<Change::Type>(9), "R", 1, VectorClock(), 0, "", "", false, nullptr));
    remoteData("R", 2, "G2", "k|two", 10);
    integrator_.integrate(client_);
    EXPECT_EQ(contentOf("G2"), "k|two");
    EXPECT_EQ(downloadLogSize(), 0u);
}

// A failing change is retried by the next pass; failing again in the same sync, it is set aside
// so that the changes after it are integrated, and comes back with the next sync.
TEST_F(RemoteChangeIntegratorTest, AChangeThatKeepsFailingIsSetAsideUntilTheNextSync) {
    class FailingAppData final : public Tern::Sync::MemoryAppData {
      public:
        std::string writeAppData(const Tern::Bytes& payload, const std::string& id) override {
            if (std::string(reinterpret_cast<const char*>(payload.bytes()), payload.length()) ==
                "k|bad") {
                throw Tern::Error("cannot write");
            }
            return MemoryAppData::writeAppData(payload, id);
        }
    };
    FailingAppData appData;
    Tern::Sync::RemoteChangeIntegrator integrator(appData, log_, manager_, time_);
    remoteData("R", 1, "G1", "k1|good", 10);
    remoteData("R", 2, "G2", "k|bad", 10);
    remoteData("S", 1, "G3", "k3|good", 10);

    EXPECT_THROW(integrator.integrate(client_), Tern::Error);
    EXPECT_EQ(downloadLogSize(), 2u);
    integrator.integrate(client_);
    EXPECT_EQ(appData.objects().size(), 2u);
    EXPECT_EQ(downloadLogSize(), 1u);

    integrator.forgetFailures();
    EXPECT_THROW(integrator.integrate(client_), Tern::Error);
    EXPECT_EQ(downloadLogSize(), 1u);
}

}  // namespace
