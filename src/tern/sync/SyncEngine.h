// SyncEngine: the change-log sync engine of one installation. It keeps the site's change log
// ("ChangeLog.db" in its folder), records the application's local writes, modifications and
// deletions there, and syncs with remote sites through RemoteSiteClients: download the site's new
// changes, integrate them, then upload in batches every local change the site lacks. A pass that
// fails is retried at once, at most four times per sync, each time only after an error whose
// message was not retried before; the error's code survives the prefixes.
//
// Threads: every operation is called on the thread of the run queue, and every continuation is
// posted to that queue, so client completions may arrive on any thread. Posted blocks hold a
// liveness token: once the engine is destroyed they do nothing (and the completions of syncs still
// running are not called). Clients must outlive the syncs that use them.
//
// Syncs: a sync requested while one with the same client runs is remembered and run once the
// running one ends; every completion is called exactly once. The logging and mapping operations are
// synchronous and throw Tern::Error with the prefixes documented on each.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tern/async/Completion.h"
#include "tern/async/RunQueue.h"
#include "tern/sqlite/openSQLiteLog.h"
#include "tern/sync/ChangeLog.h"
#include "tern/sync/LocalAppData.h"
#include "tern/sync/LocalChangeManager.h"
#include "tern/sync/RemoteChangeIntegrator.h"
#include "tern/sync/RemoteSiteClient.h"
#include "tern/sync/SiteInfo.h"
#include "tern/sync/TimeManager.h"

namespace Tern::Sync {

class SyncEngine {
  public:
    static constexpr std::size_t kMaxRetries = 4;

    struct Options {
        SQLiteLogOptions log;
        PhysicalTime physicalClock = systemPhysicalTime;
        UUIDSource newUUID = newUUIDString;
    };

    // The folder must exist. `appData` and `runQueue` must outlive the engine. Throws when the
    // change log cannot be opened.
    SyncEngine(std::unique_ptr<SiteInfo> siteInfo, LocalAppData& appData,
               const std::string& folderPath, Async::RunQueue& runQueue, Options options);
    SyncEngine(std::unique_ptr<SiteInfo> siteInfo, LocalAppData& appData,
               const std::string& folderPath, Async::RunQueue& runQueue);
    virtual ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    void syncWithSite(RemoteSiteClient& client, Async::Completion completion);

    // "Failed to log data write: "
    void logDataWrite(const std::string& localDataID, const std::string& globalDataID);
    // An object that stands for a reference not resolved yet: logged without a creator time, so
    // never uploaded. "Failed to log placeholder creation: "
    void logPlaceholderCreation(const std::string& localDataID, const std::string& globalDataID);
    // "Failed to log data modification: "; an unknown local data ID is an error.
    void logDataModification(const std::string& localDataID);
    // "Failed to log data deletion: "; an unknown local data ID is ignored.
    void logDataDeletion(const std::string& localDataID);

    std::optional<std::string> globalIDOfLocalDataID(const std::string& localDataID);
    std::optional<std::string> localIDOfGlobalDataID(const std::string& globalDataID,
                                                     bool& isTombstone);
    bool knowsGlobalDataID(const std::string& globalDataID);

    // Whether a sync with `client` is under way.
    bool isSyncing(const RemoteSiteClient& client) const;

  private:
    using SharedError = std::shared_ptr<Error>;
    using Done = std::function<void(SharedError)>;

    struct ClientState {
        bool isSyncing = false;
        std::vector<Async::Completion> waiting;
        std::set<std::string> retriedMessages;
    };

    void post(std::function<void()> block);
    void startSync(RemoteSiteClient& client, std::vector<Async::Completion> completions);
    void syncLoop(RemoteSiteClient& client, Done done);
    bool shouldRetry(ClientState& state, const Error& error);
    void syncPhases(RemoteSiteClient& client, Done done);
    void uploadAllNewChanges(RemoteSiteClient& client, Done done);
    std::vector<Change> batchNewChanges(VectorClock& remoteClock, std::size_t limit);
    // Adds `change` to the batch unless its object cannot be read; see unsentChanges_.
    void addToBatch(Change change, std::vector<Change>& batch);
    void timestampAndReplace(const Change& old, Change change);

    std::unique_ptr<SiteInfo> siteInfo_;
    LocalAppData& appData_;
    ChangeLog changeLog_;
    TimeManager timeManager_;
    LocalChangeManager localChangeManager_;
    RemoteChangeIntegrator integrator_;
    Async::RunQueue& runQueue_;
    std::map<RemoteSiteClient*, ClientState> clients_;
    // Local live changes whose object could not be serialized when their batch was built, by
    // global data ID: the remote clock moved past them, so they are offered again with each batch
    // until they are sent or replaced by a newer change.
    std::map<std::string, VectorClockComponent> unsentChanges_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Tern::Sync
