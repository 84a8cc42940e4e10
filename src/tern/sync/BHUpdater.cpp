/*
 * Stamps updates for the base-history scheme. Before a data update is stamped, mayCreateBHNow
 * takes the clock's next vector clock and compares it with the clock bhClock_ derives from the
 * site's creator time. When the two differ, a BHUpdate carrying the full clock is stamped and
 * added through the base Updater first. Each callback checks the shared alive_ flag and returns
 * without calling its handler once that flag reads false.
 */
#include "tern/sync/BHUpdater.h"

namespace Tern::Sync {

BHUpdater::BHUpdater(BHClock& clock, UpdateLog& log, bool keepsSerializedData, PhysicalTime now)
    : Updater(clock, log, keepsSerializedData, std::move(now)), bhClock_(clock) {}

// Only a BHUpdate keeps `clock`; a data update gets its creator time and physical time and no
// clock.
void BHUpdater::stampUpdate(Update& update, const std::string& creatorID,
                            std::uint64_t creatorCount, const VectorClock& clock,
                            std::uint64_t physicalTime) {
    update.setCreatorTime(creatorID, creatorCount);
    update.setPhysicalTime(physicalTime);
    if (update.type() == Update::BHUpdate) {
        update.setVectorClock(clock);
    }
}

// A BHUpdate is returned as is and skips the base cleansing; any other update loses its clock
// before the base class cleanses it.
ErrorPtr BHUpdater::cleanseUpdateBeforeInsertion(Update& update) {
    if (update.type() == Update::BHUpdate) {
        return nullptr;
    }
    update.setVectorClock({});
    return Updater::cleanseUpdateBeforeInsertion(update);
}

void BHUpdater::mayCreateBHForNewTimestamp(Async::Completion handler) {
    serialized([this](Async::Completion done) { mayCreateBHNow(std::move(done)); },
               std::move(handler));
}

void BHUpdater::stampNow(UpdatePtr update, Async::Completion handler) {
    if (update->type() == Update::BHUpdate) {
        Updater::stampNow(std::move(update), std::move(handler));
        return;
    }
    // Data updates first pass through mayCreateBHNow, so any needed BHUpdate is logged before the
    // data update itself is stamped.
    mayCreateBHNow([this, alive = alive_, update, handler = std::move(handler)](ErrorPtr error) {
        if (!*alive) {
            return;
        }
        if (error) {
            handler(std::move(error));
            return;
        }
        // Increments again: the data update takes the count after a new BHUpdate.
        Updater::stampNow(update, handler);
    });
}

void BHUpdater::mayCreateBHNow(Async::Completion handler) {
    clock_.incrementedVectorClock([this, alive = alive_, handler = std::move(handler)](
                                      ErrorPtr error, VectorClock next, std::string siteID) {
        if (!*alive) {
            return;
        }
        if (error) {
            handler(std::move(error));
            return;
        }
        // The site's own entry of the next clock; e.g. next {A:5, B:3} for site A gives count 5.
        const std::uint64_t count = next.counter(siteID);
        bhClock_.creatorTimeToVectorClock(
            siteID, count,
            [this, alive, next, handler](ErrorPtr derivationError, VectorClock derived) {
                if (!*alive) {
                    return;
                }
                // Equal clocks mean the base history already yields the full clock, so no BHUpdate
                // is made and the handler gets null. E.g. derived {A:5, B:2} against next {A:5,
                // B:3} differ, so a BHUpdate is logged.
                if (derivationError || derived.isEqual(next)) {
                    handler(std::move(derivationError));
                    return;
                }
                auto base = std::make_shared<Update>(Update::BHUpdate);
                Updater::stampNow(base, [this, alive, base, handler](ErrorPtr stampError) {
                    if (!*alive) {
                        return;
                    }
                    if (stampError) {
                        handler(std::move(stampError));
                        return;
                    }
                    // addNow runs only after the BHUpdate was stamped without error, and its
                    // result goes straight to the caller's handler.
                    addNow(base, handler);
                });
            });
    });
}

}  // namespace Tern::Sync
