/*
 * Derives clocks in two asynchronous steps. baseHistory asks the log for the creator's nearest
 * base-history update below count and hands on its vector clock. creatorTimeToVectorClock then
 * adds the creator's own entry to that clock.
 */
#include "tern/sync/BHClock.h"

namespace Tern::Sync {

void BHClock::creatorTimeToVectorClock(const std::string& creatorID, std::uint64_t count,
                                       UpdateLog::ClockHandler handler) {
    baseHistory(
        creatorID, count,
        [creatorID, count, handler = std::move(handler)](ErrorPtr error, VectorClock clock) {
            // On error the handler gets the empty clock unchanged.
            if (!error) {
                clock.merge(VectorClock{{creatorID, count}});
            }
            handler(std::move(error), std::move(clock));
        });
}

void BHClock::baseHistory(const std::string& creatorID, std::uint64_t count,
                          UpdateLog::ClockHandler handler) {
    log_.nearestBHUpdateBefore(
        creatorID, count,
        [handler = std::move(handler)](ErrorPtr error, std::unique_ptr<Update> base) {
            // With an error or no base update the clock is empty.
            VectorClock clock = base && !error ? base->vectorClock() : VectorClock();
            handler(std::move(error), std::move(clock));
        });
}

}  // namespace Tern::Sync
