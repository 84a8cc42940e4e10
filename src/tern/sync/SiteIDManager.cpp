/*
 * The SiteInfo holds the site ID and its counter; updateSiteCounter only ever raises that counter
 * from the log's clock, and siteIDForClock compares the clock's entry with it, switching to a
 * fresh UUID with counter 0 when the clock is behind.
 */
#include "tern/sync/SiteIDManager.h"

#include <algorithm>

namespace Tern::Sync {

SiteIDManager::SiteIDManager(SiteInfo& siteInfo, UUIDSource newUUID)
    : siteInfo_(siteInfo), newUUID_(std::move(newUUID)) {
    if (siteInfo_.siteID().empty()) {
        renewSiteID();
    }
}

void SiteIDManager::updateSiteCounter(const VectorClock& clock) {
    const std::string siteID = siteInfo_.siteID();
    // Without a site ID there is no counter to keep in step.
    if (siteID.empty()) {
        return;
    }
    // A clock behind the stored counter must not make counts already issued look unused.
    const std::uint64_t counter = std::max(siteInfo_.siteCounter(), clock.counter(siteID));
    if (counter != siteInfo_.siteCounter()) {
        siteInfo_.setSiteCounter(counter);
    }
}

std::string SiteIDManager::siteIDForClock(const VectorClock& clock) {
    const std::string siteID = siteInfo_.siteID();
    // For example, with stored counter 7, a clock entry of 5 gives a fresh ID, while an entry of 7
    // or 9 keeps the stored one; an empty stored ID is also renewed.
    if (!siteID.empty() && clock.counter(siteID) >= siteInfo_.siteCounter()) {
        return siteID;
    }
    renewSiteID();
    return siteInfo_.siteID();
}

void SiteIDManager::renewSiteID() {
    siteInfo_.setSiteID(newUUID_());
    siteInfo_.setSiteCounter(0);
}

}  // namespace Tern::Sync
