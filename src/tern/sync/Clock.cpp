/*
 * Forwards clock reads and merges to the update log, and passes each clock a merge stored to the
 * site ID manager. incrementedVectorClock reads the log's clock, asks the manager which site ID
 * the next count is for, and raises that entry by one without writing it back.
 */
#include "tern/sync/Clock.h"

namespace Tern::Sync {

Clock::Clock(UpdateLog& log, SiteInfo& siteInfo, UUIDSource newUUID)
    : log_(log), siteIDManager_(siteInfo, std::move(newUUID)) {}

void Clock::vectorClock(UpdateLog::ClockHandler handler) {
    log_.vectorClock(std::move(handler));
}

void Clock::mergeVectorClock(const VectorClock& clock, Async::Completion handler) {
    log_.mergeVectorClock(clock,
                          [this, handler = std::move(handler)](ErrorPtr error, VectorClock merged) {
                              // Only a stored merge moves the site counter; on error the handler
                              // alone hears of it.
                              if (!error) {
                                  didStoreVectorClock(merged);
                              }
                              handler(std::move(error));
                          });
}

void Clock::incrementedVectorClock(Async::CompletionHandler<VectorClock, std::string> handler) {
    log_.vectorClock([this, handler = std::move(handler)](ErrorPtr error, VectorClock clock) {
        if (error) {
            handler(std::move(error), {}, {});
            return;
        }
        std::string siteID = siteIDManager_.siteIDForClock(clock);
        // An entry the clock lacks starts at 0, so a fresh site ID gets count 1.
        clock[siteID] += 1;
        handler(nullptr, std::move(clock), std::move(siteID));
    });
}

void Clock::didStoreVectorClock(const VectorClock& clock) {
    siteIDManager_.updateSiteCounter(clock);
}

}  // namespace Tern::Sync
