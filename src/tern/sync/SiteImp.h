// SiteImp: the machinery of one site of the site-based engine, built on demand over the site's
// update log and identity: its clock, updater, merger, update register and update fetchers.
//
// Owns the user data (local site only), the log and the site info; the lazily built parts refer to
// them and are destroyed first. newUpdateFetcher's result belongs to the caller and must not
// outlive this SiteImp or the sender's. One thread.
#pragma once

#include <memory>

#include "tern/sync/BHClock.h"
#include "tern/sync/BHUpdateMerger.h"
#include "tern/sync/BHUpdater.h"
#include "tern/sync/SetAsideUpdates.h"
#include "tern/sync/SiteEnvironment.h"
#include "tern/sync/SiteInfo.h"
#include "tern/sync/UpdateFetcher.h"
#include "tern/sync/UpdateLog.h"
#include "tern/sync/UpdateRegister.h"
#include "tern/sync/UserData.h"

namespace Tern::Sync {

class SiteImp {
  public:
    using Environment = SiteEnvironment;

    // The log and the site info are required; user data only on the local site.
    SiteImp(std::unique_ptr<UserData> userData, std::unique_ptr<UpdateLog> updateLog,
            std::unique_ptr<SiteInfo> siteInfo, Environment environment = {});
    virtual ~SiteImp();
    SiteImp(const SiteImp&) = delete;
    SiteImp& operator=(const SiteImp&) = delete;

    virtual UserData* userData();
    virtual UpdateRegister& updateRegister();
    // A fetcher of the sender's updates that this site lacks.
    virtual std::unique_ptr<UpdateFetcher> newUpdateFetcher(UpdateLog& senderLog,
                                                            Clock& senderClock);
    virtual UpdateMerger& merger();
    virtual Updater& updater();
    virtual BHClock& clock();
    virtual UpdateLog& updateLog();
    virtual SiteInfo& siteInfo();
    const Trace& trace() const { return environment_.trace; }
    // The local objects that could not be serialized for sending.
    SetAsideUpdates& setAsideUpdates() { return setAsideUpdates_; }

  private:
    // Destroyed in reverse order: the built parts before what they refer to.
    std::unique_ptr<UserData> userData_;
    std::unique_ptr<UpdateLog> updateLog_;
    std::unique_ptr<SiteInfo> siteInfo_;
    Environment environment_;
    SetAsideUpdates setAsideUpdates_;
    std::unique_ptr<BHClock> clock_;
    std::unique_ptr<BHUpdater> updater_;
    std::unique_ptr<BHUpdateMerger> merger_;
    std::unique_ptr<UpdateRegister> updateRegister_;
};

}  // namespace Tern::Sync
