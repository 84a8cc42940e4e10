// Clock: a site's vector clock as its update log holds it, and the source of the creator times of
// the site's own updates. Merging into the clock is one atomic step of the log, and every clock the
// log stores is handed to the SiteIDManager so that the stored site counter follows the log.
// Does not own the log or the SiteInfo, which must outlive it. One thread.
#pragma once

#include <string>

#include "tern/async/Completion.h"
#include "tern/sync/SiteIDManager.h"
#include "tern/sync/SiteInfo.h"
#include "tern/sync/UpdateLog.h"
#include "tern/sync/VectorClock.h"

namespace Tern::Sync {

class Clock {
  public:
    Clock(UpdateLog& log, SiteInfo& siteInfo, UUIDSource newUUID = newUUIDString);
    virtual ~Clock() = default;

    virtual void vectorClock(UpdateLog::ClockHandler handler);
    virtual void mergeVectorClock(const VectorClock& clock, Async::Completion handler);
    // The log's clock with the site's own entry one higher, and the site ID that entry is for
    // (which may be a fresh one, see SiteIDManager). The log is not changed: the count becomes the
    // log's only when an update carrying it is written.
    virtual void incrementedVectorClock(Async::CompletionHandler<VectorClock, std::string> handler);

    // Called with every clock the log stored.
    void didStoreVectorClock(const VectorClock& clock);

  protected:
    UpdateLog& log_;

  private:
    SiteIDManager siteIDManager_;
};

}  // namespace Tern::Sync
