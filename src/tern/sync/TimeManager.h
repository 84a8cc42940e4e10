// TimeManager: the clock of a site that logs its changes in a change log. It hands out new
// creator times, merges what the site has seen into the log's clock and derives the full clock of
// a data change from the base history (the nearest base-history change of its creator below it).
//
// On construction the log's clock is raised to the highest count stored for this site and for
// each creator the clock names (read from the primary-key index), so that a clock written apart
// from its rows can never make a creator time be issued twice.
//
// Holds references to the site info and the change log, which must outlive it. Failures of the
// log are thrown as Tern::Error. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "tern/sync/ChangeLog.h"
#include "tern/sync/PhysicalTime.h"
#include "tern/sync/SiteIDManager.h"
#include "tern/sync/SiteInfo.h"
#include "tern/sync/VectorClock.h"
#include "tern/sync/VectorClockComponent.h"

namespace Tern::Sync {

class TimeManager {
  public:
    // `physicalTime` gives seconds since 1970 (0 when unknown) and `newUUID` fresh site IDs;
    // tests and simulations pass sources of their own.
    TimeManager(SiteInfo& siteInfo, ChangeLog& changeLog,
                PhysicalTime physicalTime = systemPhysicalTime, UUIDSource newUUID = newUUIDString);

    VectorClock vectorClock();
    // Merges `clock` into the log's clock and records the site's counter from the result.
    void mergeVectorClock(const VectorClock& clock);
    // The log's clock with this site's counter raised by one, and the site ID to stamp with
    // (renewed when the log has fallen behind the counters already issued). The log is unchanged.
    std::pair<VectorClock, std::string> newTimestamp();
    std::uint64_t physicalTime() const;
    // The full clock of the change with creator time (creatorID, count).
    VectorClock creatorTimeToVectorClock(const std::string& creatorID, std::uint64_t count);
    VectorClock creatorTimeToVectorClock(const VectorClockComponent& creatorTime);

  private:
    void raiseClockToStoredCounts();

    SiteInfo& siteInfo_;
    ChangeLog& changeLog_;
    SiteIDManager siteIDManager_;
    PhysicalTime physicalClock_;
};

}  // namespace Tern::Sync
