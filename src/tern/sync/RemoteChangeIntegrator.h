// RemoteChangeIntegrator: applies the changes in a remote-site client's download log to the
// application's data and records them in the engine's change log, in causal order. Per change it
// decides: already seen (dropped), new, newer than the local version (applied), older (dropped),
// or concurrent (a conflict: the later physical time wins unless the application decides; ties go
// through remoteWinsTie() on the serialized local version, so every site picks the same winner).
//
// Changes are integrated in groups of at most 500 per transaction of the change log, each change
// in a nested scope of its own, and leave the download log only once their group is committed; a
// crash in between makes the next integration meet them again, which is harmless since a change
// the log's clock covers is dropped. A change that fails is retried by the engine's next pass; one
// that fails again within the same sync is set aside (left in the download log for the next sync,
// logged) so that it does not hold up the others. Changes of unknown types are dropped.
//
// Holds references to the app data, the change log, the local change manager and the time
// manager, which must outlive it. Synchronous; throws Tern::Error. Prints its trace to standard
// output.
#pragma once

#include <map>
#include <string>

#include "tern/sync/Change.h"
#include "tern/sync/ChangeLog.h"
#include "tern/sync/LocalAppData.h"
#include "tern/sync/LocalChangeManager.h"
#include "tern/sync/RemoteSiteClient.h"
#include "tern/sync/TimeManager.h"

namespace Tern::Sync {

class RemoteChangeIntegrator {
  public:
    static constexpr std::size_t kChangesPerTransaction = 500;
    // A change that fails this often within one sync is set aside until the next sync.
    static constexpr int kAttemptsBeforeSettingAside = 2;

    RemoteChangeIntegrator(LocalAppData& appData, ChangeLog& changeLog,
                           LocalChangeManager& localChangeManager, TimeManager& timeManager);

    void integrate(RemoteSiteClient& client);
    // Starts a new sync: changes set aside so far are tried again.
    void forgetFailures();

  private:
    void integrateChange(Change& remote);
    void addNewChange(Change& remote);
    void overwriteChange(const Change& local, Change& remote);
    void resolveConflict(Change& local, Change& remote);
    // Whether the remote version wins a conflict.
    bool remoteWins(const Change& local, const Change& remote);

    LocalAppData& appData_;
    ChangeLog& changeLog_;
    LocalChangeManager& localChangeManager_;
    TimeManager& timeManager_;
    // Failures per remote change (by creator time) in the current sync.
    std::map<std::string, int> failures_;
};

}  // namespace Tern::Sync
