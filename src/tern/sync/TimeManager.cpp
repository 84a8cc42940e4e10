/*
 * Keeps a site's logical clock in the change log. It issues new timestamps, merges clocks it has
 * seen and rebuilds a change's full clock from its creator time.
 */
#include "tern/sync/TimeManager.h"

namespace Tern::Sync {

TimeManager::TimeManager(SiteInfo& siteInfo, ChangeLog& changeLog, PhysicalTime physicalClock,
                         UUIDSource newUUID)
    : siteInfo_(siteInfo),
      changeLog_(changeLog),
      siteIDManager_(siteInfo, std::move(newUUID)),
      physicalClock_(std::move(physicalClock)) {
    raiseClockToStoredCounts();
}

// The creator list covers every creator in the stored clock plus this site. Each counter is raised
// to the highest count in the log, and the clock is written back only if a counter actually rose.
void TimeManager::raiseClockToStoredCounts() {
    VectorClock clock = changeLog_.vectorClock();
    VectorClock raised = clock;
    std::vector<std::string> creators;
    for (const auto& [creator, counter] : clock) {
        creators.push_back(creator);
    }
    creators.push_back(siteInfo_.siteID());
    for (const std::string& creator : creators) {
        const std::uint64_t highest = changeLog_.highestCreatorCount(creator);
        if (highest > raised.counter(creator)) {
            raised.set(creator, highest);
        }
    }
    if (!raised.isEqual(clock)) {
        changeLog_.setVectorClock(raised);
    }
}

VectorClock TimeManager::vectorClock() {
    return changeLog_.vectorClock();
}

void TimeManager::mergeVectorClock(const VectorClock& clock) {
    VectorClock merged = changeLog_.vectorClock();
    merged.merge(clock);
    changeLog_.setVectorClock(merged);
    siteIDManager_.updateSiteCounter(merged);
}

std::pair<VectorClock, std::string> TimeManager::newTimestamp() {
    VectorClock clock = changeLog_.vectorClock();
    std::string siteID = siteIDManager_.siteIDForClock(clock);
    // Only the copy is incremented; the log's clock is left unchanged.
    ++clock[siteID];
    return {std::move(clock), std::move(siteID)};
}

std::uint64_t TimeManager::physicalTime() const {
    return physicalClock_ ? physicalClock_() : 0;
}

VectorClock TimeManager::creatorTimeToVectorClock(const std::string& creatorID,
                                                  std::uint64_t count) {
    // Without a base-history change below the count, the result is just the one-entry clock of the
    // creator.
    VectorClock clock =
        changeLog_.vcOfNearestBHChangeBefore(creatorID, count).value_or(VectorClock());
    clock.merge(VectorClock{{creatorID, count}});
    return clock;
}

VectorClock TimeManager::creatorTimeToVectorClock(const VectorClockComponent& creatorTime) {
    return creatorTimeToVectorClock(creatorTime.siteID(), creatorTime.count());
}

}  // namespace Tern::Sync
