#include "tern/sync/LocalSite.h"

#include "tern/sync/SyncTask.h"

namespace Tern::Sync {

LocalSite::LocalSite(std::unique_ptr<UserData> userData, std::unique_ptr<UpdateLog> updateLog,
                     std::unique_ptr<SiteInfo> siteInfo, SiteImp::Environment environment)
    : imp_(std::move(userData), std::move(updateLog), std::move(siteInfo), std::move(environment)),
      syncQueue_([](ErrorPtr) {}) {}

LocalSite::~LocalSite() = default;

SiteImp& LocalSite::imp() {
    return imp_;
}

UpdateRegister& LocalSite::updateRegister() {
    return imp_.updateRegister();
}

void LocalSite::addRemoteSite(Site& site) {
    remoteSites_.push_back(&site);
}

void LocalSite::sync(Async::Completion handler) {
    // The task always has a handler of its own: a task without one would stop the queue at its
    // error, and the syncs queued after it would never run.
    syncQueue_.addTask(std::make_unique<SyncTask>(
        *this, remoteSites_, handler ? std::move(handler) : [](ErrorPtr) {}));
    syncQueue_.run([](ErrorPtr) {});
}

bool LocalSite::isSyncing() const {
    return syncQueue_.taskCount() > 0;
}

}  // namespace Tern::Sync
