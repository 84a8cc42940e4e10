/*
 * Routes each external update by type. Data updates go through mergeDataUpdate, and base-history
 * updates are taken directly with no comparison. Any other type is skipped by merging its creator
 * time's vector clock into the local clock. retrieveInternalDataUpdate fetches the stored data
 * update for a global ID and replaces its clock with the one derived through the BHClock, so the
 * inherited comparison sees a full clock.
 */
#include "tern/sync/BHUpdateMerger.h"

namespace Tern::Sync {

BHUpdateMerger::BHUpdateMerger(UserData* userData, Updater& updater, BHClock& clock, UpdateLog& log,
                               Trace trace)
    : UpdateMerger(userData, updater, clock, log, std::move(trace)), bhClock_(clock) {}

void BHUpdateMerger::mergeExternalUpdate(std::unique_ptr<Update> update,
                                         Async::Completion handler) {
    switch (update->type()) {
        case Update::DataUpdate:
            mergeDataUpdate(std::move(update), std::move(handler));
            return;
        case Update::BHUpdate:
            trace_("\tMerge " + update->description() + "\n");
            takeExternalUpdate(std::move(update), nullptr, std::move(handler));
            return;
    }
    // Reached only for a type matching neither case, since both cases return.
    trace_("\tSkip update of unknown type " + std::to_string(update->type()) + ": " +
           update->description() + "\n");
    clock_.mergeVectorClock(update->creatorTime().vectorClock(), std::move(handler));
}

void BHUpdateMerger::retrieveInternalDataUpdate(const std::string& globalDataID,
                                                UpdateLog::UpdateHandler handler) {
    log_.dataUpdateWithGlobalID(globalDataID, [this, alive = alive_, handler = std::move(handler)](
                                                  ErrorPtr error, std::unique_ptr<Update> found) {
        if (!*alive) {
            return;
        }
        // Errors, a missing update and an update with an empty creator time are handed on as they
        // are, without derivation.
        if (error || !found || found->creatorTime().isEmpty()) {
            handler(std::move(error), std::move(found));
            return;
        }
        const auto& creatorTime = found->creatorTime();
        // A shared pointer lets the copyable callback hold the update until the derivation ends;
        // creatorTime still refers into it, because moving a unique_ptr leaves the object in
        // place.
        auto internal = std::make_shared<std::unique_ptr<Update>>(std::move(found));
        bhClock_.creatorTimeToVectorClock(
            creatorTime.siteID(), creatorTime.count(),
            [alive, internal, handler](ErrorPtr derivationError, VectorClock clock) {
                if (!*alive) {
                    return;
                }
                if (derivationError) {
                    // On a derivation error the found update is dropped and null is handed on.
                    handler(std::move(derivationError), nullptr);
                    return;
                }
                (*internal)->setVectorClock(std::move(clock));
                handler(nullptr, std::move(*internal));
            });
    });
}

}  // namespace Tern::Sync
