/*
 * Runs sync engines against one shared in-memory record server and checks what each site ends up
 * holding and what reaches the server. Each `Site` joins app data, a `SyncEngine` that reads the
 * site's adjustable `now` as its time, and a record-store client wrapped in a `RecordingClient`.
 * That wrapper records uploaded batches and can fail downloads with scripted messages. All sites
 * post their work to one shared `QueuedRunQueue`, and nothing runs until a test drains it. That
 * lets tests start several syncs before any of them runs, or destroy an engine while its work is
 * still queued. The fixture's `sync` starts one sync, drains the queue and returns the error the
 * engine reported.
 */
#include "tern/sync/SyncEngine.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "tern/sqlite/ErrorMessageOf.h"
#include "tern/sqlite/TemporaryFolder.h"
#include "tern/sync/InMemSiteInfo.h"
#include "tern/sync/QueuedRunQueue.h"
#include "tern/sync/memory/MemoryAppData.h"
#include "tern/sync/memory/RecordServer.h"
#include "tern/sync/memory/RecordStoreClient.h"

namespace {

using Tern::ErrorPtr;
using Tern::VectorClock;
using Tern::Sync::Change;
using Tern::Sync::InMemSiteInfo;
using Tern::Sync::MemoryAppData;
using Tern::Sync::RecordServer;
using Tern::Sync::RecordStoreClient;
using Tern::Sync::RemoteSiteClient;
using Tern::Sync::SyncEngine;

// Forwards to another client and keeps what went through it; downloads can be made to fail
// with scripted messages.
class RecordingClient final : public RemoteSiteClient {
  public:
    // The wrapper takes the inner client's name, so error messages name the same remote ("Hub" in
    // the retry cases). It holds only a reference: in `Site`, `storeClient` is declared before
    // `client`, so it is built before the wrapper and destroyed after it.
    explicit RecordingClient(RemoteSiteClient& inner)
        : RemoteSiteClient(inner.name()), inner_(inner) {}

    void downloadAllNewChanges(Tern::Async::Completion completion) override {
        // Every attempt is counted, failed or not, so the retry cases can check how many downloads
        // the engine tried.
        ++downloads;
        // Scripted messages are used front first, one per attempt. While any remain, the inner
        // client is never reached and the completion gets a Network error carrying that message.
        if (!downloadFailures.empty()) {
            const std::string message = downloadFailures.front();
            downloadFailures.pop_front();
            completion(Tern::makeError(message, Tern::Error::Network));
            return;
        }
        inner_.downloadAllNewChanges(std::move(completion));
    }
    Tern::Sync::ChangeLog& downloadLog() override { return inner_.downloadLog(); }
    std::size_t maxChangesPerUpload() const override { return inner_.maxChangesPerUpload(); }
    void uploadChanges(std::vector<Change> changes, VectorClock clock,
                       Tern::Async::Completion completion) override {
        // The batch is copied before it is moved on, so the record shows exactly what the engine
        // asked to send, whatever the upload's outcome.
        batches.push_back(changes);
        inner_.uploadChanges(std::move(changes), std::move(clock), std::move(completion));
    }

    std::deque<std::string> downloadFailures;
    int downloads = 0;
    std::vector<std::vector<Change>> batches;

  private:
    RemoteSiteClient& inner_;
};

// One site: app data, engine and its client of the shared record server.
struct Site {
    // Members are built in declaration order: `now`, `path`, `appData`, then `engine`. The comma
    // expression creates the site's folder before the engine receives `path`. The lambda captures
    // `this` and reads `now` on every call, so a test can change a site's time between writes.
    Site(const std::string& id, RecordServer& server, TernTest::QueuedRunQueue& queue,
         const TernTest::TemporaryFolder& folder)
        : path(folder.file(id)),
          engine((std::filesystem::create_directories(path), std::make_unique<InMemSiteInfo>(id)),
                 appData, path, queue, {{}, [this] { return now; }}),
          storeClient("Hub", server, path),
          client(storeClient) {}

    // Stores the payload in app data, then logs that write under `global`, and returns the local
    // ID that app data assigned.
    std::string create(const std::string& global, const std::string& payload) {
        const std::string local = appData.create(payload);
        engine.logDataWrite(local, global);
        return local;
    }

    // Tests lower this per site to model a machine whose clock runs behind the others.
    std::uint64_t now = 100;
    std::string path;
    MemoryAppData appData;
    SyncEngine engine;
    RecordStoreClient storeClient;
    RecordingClient client;
};

class SyncEngineTest : public testing::Test {
  protected:
    // Runs a sync of `site` to its end and returns its error.
    ErrorPtr sync(Site& site) {
        // An empty optional means the handler never ran; a held nullptr means the sync succeeded.
        std::optional<ErrorPtr> result;
        site.engine.syncWithSite(site.client, [&](ErrorPtr error) { result = std::move(error); });
        // `syncWithSite` only posts work, so the sync runs entirely inside this drain.
        queue_.runUntilIdle();
        EXPECT_TRUE(result) << "the sync did not end";
        // When the handler never ran, nullptr is returned only after the expectation above has
        // already failed.
        return result ? std::move(*result) : nullptr;
    }

    std::vector<std::string> payloadsOf(const Site& site) {
        std::vector<std::string> payloads;
        for (const auto& [id, payload] : site.appData.objects()) {
            payloads.push_back(payload);
        }
        // Sorting makes the comparison independent of which local IDs each site assigned.
        std::sort(payloads.begin(), payloads.end());
        return payloads;
    }

    TernTest::TemporaryFolder folder_;
    TernTest::QueuedRunQueue queue_;
    RecordServer server_;
    Site a_{"A", server_, queue_, folder_};
    Site b_{"B", server_, queue_, folder_};
};

TEST_F(SyncEngineTest, TwoSitesConvergeThroughTheServer) {
    a_.create("G1", "k1|one");
    const std::string local2 = a_.create("G2", "k2|two");
    b_.create("G3", "k3|three");
    // A's first sync can only upload G1 and G2. B then uploads G3 and receives G1 and G2. A needs
    // a third sync to fetch G3.
    EXPECT_FALSE(sync(a_));
    EXPECT_FALSE(sync(b_));
    EXPECT_FALSE(sync(a_));
    EXPECT_EQ(payloadsOf(a_), (std::vector<std::string>{"k1|one", "k2|two", "k3|three"}));
    EXPECT_EQ(payloadsOf(b_), payloadsOf(a_));

    a_.appData.modify(local2, "k2|changed");
    a_.engine.logDataModification(local2);
    bool tombstone = false;
    // `tombstone` is an out parameter; here the object is still live, so a local ID comes back.
    const auto b3 = b_.engine.localIDOfGlobalDataID("G3", tombstone);
    ASSERT_TRUE(b3);
    b_.appData.removeAppData(*b3);
    b_.engine.logDataDeletion(*b3);
    // The order A, B, A carries A's modification to B and B's deletion back to A.
    for (Site* site : {&a_, &b_, &a_}) {
        EXPECT_FALSE(sync(*site));
    }
    EXPECT_EQ(payloadsOf(a_), (std::vector<std::string>{"k1|one", "k2|changed"}));
    EXPECT_EQ(payloadsOf(b_), payloadsOf(a_));
    // Once the deletion arrives, A still knows G3 but maps it to no local ID and reports it as a
    // tombstone.
    EXPECT_TRUE(a_.engine.knowsGlobalDataID("G3"));
    EXPECT_FALSE(a_.engine.localIDOfGlobalDataID("G3", tombstone));
    EXPECT_TRUE(tombstone);
}

TEST_F(SyncEngineTest, UploadsGoInBatchesAndTheRemoteClockFollowsEach) {
    for (int index = 0; index < 12; ++index) {
        a_.create("G" + std::to_string(index), "k" + std::to_string(index) + "|x");
    }
    EXPECT_FALSE(sync(a_));
    std::vector<std::size_t> sizes;
    for (const auto& batch : a_.client.batches) {
        sizes.push_back(batch.size());
        for (const Change& change : batch) {
            // Uploaded changes carry the payload but neither a local ID nor a per-change clock;
            // the clock travels as a separate argument of `uploadChanges`.
            EXPECT_TRUE(change.localDataID().empty());
            EXPECT_TRUE(change.vectorClock().empty());
            EXPECT_TRUE(change.serializedData());
        }
    }
    // Twelve writes go out in three batches: five, five, then the remaining two.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 5, 2}));
    // After the uploads, the download log's clock counts one per write from A.
    EXPECT_EQ(a_.client.downloadLog().vectorClock().description(), "[A:12]");
    // Nothing new: no batch.
    EXPECT_FALSE(sync(a_));
    EXPECT_EQ(a_.client.batches.size(), 3u);
}

// Retries continue only while each failure message differs from the one before, up to five
// attempts. Two identical "offline" failures stop after 2 downloads. Five distinct messages stop
// at 5 downloads, reporting the last one. Two distinct failures lead to a third attempt, which
// reaches the server and succeeds. A reported error wraps the message and keeps the Network code.
TEST_F(SyncEngineTest, RetriesFollowDistinctMessagesAndKeepTheErrorCode) {
    struct Case {
        std::deque<std::string> failures;
        int downloads;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"offline", "offline"}, 2, "Can't download changes from Hub: offline"},
        {{"1", "2", "3", "4", "5"}, 5, "Can't download changes from Hub: 5"},
        {{"1", "2"}, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The same site is reused for every case, so each case replaces the scripted failures and
        // resets the counter.
        a_.client.downloadFailures = c.failures;
        a_.client.downloads = 0;
        const ErrorPtr error = sync(a_);
        EXPECT_EQ(a_.client.downloads, c.downloads);
        EXPECT_EQ(error ? error->message() : "", c.error);
        if (error) {
            EXPECT_EQ(error->code(), Tern::Error::Network);
        }
    }
}

// A sync asked for while one runs is not lost: it runs afterwards and its handler is called.
TEST_F(SyncEngineTest, ASyncRequestedDuringASyncRunsAfterIt) {
    int firstCalls = 0;
    int secondCalls = 0;
    // The second request is made before the queue runs, and G1 is created between the two
    // requests. G1 reaching the server, together with two downloads, shows that the second sync
    // ran after the first.
    a_.engine.syncWithSite(a_.client, [&](ErrorPtr) { ++firstCalls; });
    a_.create("G1", "k1|late");
    a_.engine.syncWithSite(a_.client, [&](ErrorPtr) { ++secondCalls; });
    queue_.runUntilIdle();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(a_.client.downloads, 2);
    EXPECT_EQ(server_.records().count("G1"), 1u);
}

TEST_F(SyncEngineTest, LoggingLocalChanges) {
    // Logging a modification for an unknown local ID throws this message, while logging a deletion
    // of one does not.
    EXPECT_EQ(TernTest::errorMessageOf([&] { a_.engine.logDataModification("missing"); }),
              "Failed to log data modification: No record matches local data ID 'missing'");
    EXPECT_NO_THROW(a_.engine.logDataDeletion("missing"));

    // A new object for a known global ID takes over its record.
    a_.create("G1", "k|first");
    // The second object logged under G1 takes over the mapping. The expected IDs rely on
    // `MemoryAppData` numbering its objects "object-1", "object-2", and so on.
    a_.create("G1", "k|second");
    EXPECT_EQ(a_.engine.globalIDOfLocalDataID("object-2"), "G1");
    EXPECT_FALSE(a_.engine.globalIDOfLocalDataID("object-1"));

    // A placeholder is never uploaded; a live change whose object is gone is not uploaded as a
    // deletion.
    a_.engine.logPlaceholderCreation("object-9", "G9");
    // This object is removed from app data after its write was logged and before the sync, so
    // neither G2 nor the placeholder G9 reaches the server.
    const std::string gone = a_.create("G2", "k2|gone");
    a_.appData.removeAppData(gone);
    EXPECT_FALSE(sync(a_));
    EXPECT_EQ(server_.records().count("G9"), 0u);
    EXPECT_EQ(server_.records().count("G2"), 0u);
    EXPECT_EQ(server_.records().count("G1"), 1u);
}

TEST_F(SyncEngineTest, PostedWorkOfADestroyedEngineDoesNothing) {
    auto appData = std::make_unique<MemoryAppData>();
    const std::string path = folder_.file("C");
    std::filesystem::create_directories(path);
    auto engine =
        std::make_unique<SyncEngine>(std::make_unique<InMemSiteInfo>("C"), *appData, path, queue_);
    bool called = false;
    engine->syncWithSite(a_.client, [&](ErrorPtr) { called = true; });
    // A pending count above zero shows the sync was posted before the engine is destroyed, so the
    // drain really exercises the destroyed engine's work.
    EXPECT_GT(queue_.pending(), 0u);
    engine.reset();
    queue_.runUntilIdle();
    EXPECT_FALSE(called);
}

// A machine whose clock runs behind must not make its newer version lose where its older one
// won: B's second version carries an earlier wall-clock time than A's concurrent deletion, which
// its first version beat at C.
TEST_F(SyncEngineTest, AVersionNeverTakesAnEarlierTimeThanTheOneItReplaces) {
    Site c("C", server_, queue_, folder_);
    // A creates G at time 10 and every site syncs it. B changes it at 14 and that version reaches
    // C. A then deletes at 13, and B changes again at 12. The expected result, "k|second"
    // everywhere, holds only if B's second version counts as no earlier than the 14 it replaced,
    // which beats A's deletion at 13.
    a_.now = 10;
    const std::string local = a_.create("G", "k|created");
    for (Site* site : {&a_, &b_, &c}) {
        ASSERT_FALSE(sync(*site));
    }
    const auto modify = [&](Site& site, const std::string& payload, std::uint64_t now) {
        site.now = now;
        bool tombstone = false;
        const std::string id = *site.engine.localIDOfGlobalDataID("G", tombstone);
        site.appData.modify(id, payload);
        site.engine.logDataModification(id);
    };
    modify(b_, "k|first", 14);
    ASSERT_FALSE(sync(b_));
    ASSERT_FALSE(sync(c));
    a_.now = 13;
    a_.appData.removeAppData(local);
    a_.engine.logDataDeletion(local);
    modify(b_, "k|second", 12);
    // Several rounds let every site see every other site's versions through the server.
    for (int round = 0; round < 3; ++round) {
        for (Site* site : {&b_, &a_, &b_, &c}) {
            ASSERT_FALSE(sync(*site));
        }
    }
    EXPECT_EQ(payloadsOf(a_), (std::vector<std::string>{"k|second"}));
    EXPECT_EQ(payloadsOf(b_), payloadsOf(a_));
    EXPECT_EQ(payloadsOf(c), payloadsOf(a_));
}

// An object that cannot be serialized does not hold up the others, and is sent once it can be.
TEST_F(SyncEngineTest, AnObjectThatCannotBeReadIsSentLater) {
    class FlakyAppData final : public MemoryAppData {
      public:
        // Serialization throws only for the ID held in `broken`; clearing it makes that object
        // readable again.
        std::shared_ptr<const Tern::Bytes> serializeAppData(const std::string& id) override {
            if (id == broken) {
                throw Tern::Error("unreadable");
            }
            return MemoryAppData::serializeAppData(id);
        }
        std::string broken;
    };
    FlakyAppData appData;
    const std::string path = folder_.file("D");
    std::filesystem::create_directories(path);
    SyncEngine engine(std::make_unique<InMemSiteInfo>("D"), appData, path, queue_);
    RecordStoreClient client("Hub", server_, path);
    const auto syncD = [&] {
        std::optional<ErrorPtr> result;
        engine.syncWithSite(client, [&](ErrorPtr error) { result = std::move(error); });
        queue_.runUntilIdle();
        // Each sync must succeed even while one object cannot be read.
        EXPECT_TRUE(result && !*result);
    };
    appData.broken = appData.create("k1|broken");
    engine.logDataWrite(appData.broken, "G1");
    engine.logDataWrite(appData.create("k2|fine"), "G2");
    syncD();
    EXPECT_EQ(server_.records().count("G1"), 0u);
    EXPECT_EQ(server_.records().count("G2"), 1u);
    appData.broken.clear();
    syncD();
    EXPECT_EQ(server_.records().count("G1"), 1u);
}

// Two machines that upload at once both keep their entries in the server's clock.
TEST_F(SyncEngineTest, ConcurrentUploadsMergeTheServersClock) {
    a_.create("G1", "k1|a");
    b_.create("G2", "k2|b");
    // Both download first, then both upload: the second finds the clock record changed.
    ErrorPtr errorA, errorB;
    bool doneA = false, doneB = false;
    a_.engine.syncWithSite(a_.client, [&](ErrorPtr e) {
        errorA = std::move(e);
        doneA = true;
    });
    b_.engine.syncWithSite(b_.client, [&](ErrorPtr e) {
        errorB = std::move(e);
        doneB = true;
    });
    queue_.runUntilIdle();
    ASSERT_TRUE(doneA && doneB);
    EXPECT_FALSE(errorA);
    EXPECT_FALSE(errorB);
    EXPECT_EQ(server_.records().at("VectorClock").clockText, "A 1 B 1");
}

}  // namespace
