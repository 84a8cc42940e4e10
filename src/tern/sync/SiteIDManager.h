// SiteIDManager: decides which site ID this installation stamps its new updates with, and keeps
// the stored site counter in step with the local log.
//
// The guard against issuing a creator time twice: when the local log's clock has fallen behind
// what this installation already issued under its site ID (the log was deleted or replaced while
// the settings survived), the installation continues under a fresh site ID.
//
// Does not own the SiteInfo, which must outlive it. A SiteInfo without a site ID gets one at
// construction. Fresh site IDs come from the given UUID source.
#pragma once

#include <string>

#include "tern/Uuid.h"
#include "tern/sync/SiteInfo.h"
#include "tern/sync/VectorClock.h"

namespace Tern::Sync {

class SiteIDManager {
  public:
    explicit SiteIDManager(SiteInfo& siteInfo, UUIDSource newUUID = newUUIDString);
    virtual ~SiteIDManager() = default;

    // Raises the stored counter to the clock's entry for the site ID; never lowers it.
    virtual void updateSiteCounter(const VectorClock& clock);
    // The stored site ID, or a fresh one when the clock is behind the stored counter.
    virtual std::string siteIDForClock(const VectorClock& clock);
    // Generates and stores a new site ID with counter 0.
    virtual void renewSiteID();

  private:
    SiteInfo& siteInfo_;
    UUIDSource newUUID_;
};

}  // namespace Tern::Sync
