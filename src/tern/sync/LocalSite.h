// LocalSite: this installation as a site: its application data (UserData), its SQLite update log
// and its identity. It keeps the list of remote sites and a queue of syncs, so syncs never
// overlap: a sync requested while one runs is queued and runs after it, and every sync's handler
// is called exactly once, whatever the result of the syncs before it.
// Does not own the remote sites, which must outlive its syncs. One thread.
#pragma once

#include <memory>
#include <vector>

#include "tern/async/TaskQueue.h"
#include "tern/sync/Site.h"
#include "tern/sync/SiteImp.h"

namespace Tern::Sync {

class LocalSite : public Site {
  public:
    LocalSite(std::unique_ptr<UserData> userData, std::unique_ptr<UpdateLog> updateLog,
              std::unique_ptr<SiteInfo> siteInfo, SiteImp::Environment environment = {});
    ~LocalSite() override;

    SiteImp& imp() override;
    virtual UpdateRegister& updateRegister();
    virtual void addRemoteSite(Site& site);
    virtual void sync(Async::Completion handler);
    // True while a sync runs or waits.
    virtual bool isSyncing() const;

  private:
    SiteImp imp_;
    std::vector<Site*> remoteSites_;
    Async::TaskQueue syncQueue_;
};

}  // namespace Tern::Sync
