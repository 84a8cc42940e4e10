/*
 * Merges one external data update into the receiving site. It looks up the internal version by
 * global data ID, compares effective vector clocks, and then adds, overrides or ignores the
 * update, or hands the pair to the ConflictResolver. Updates travel as shared pointers so that the
 * asynchronous callbacks can hold them, and each Updater call shown here gets a fresh copy. When
 * user data is present, the application's object is inserted, modified or removed first, and the
 * log is written only after that step succeeds.
 */
#include "tern/sync/UpdateMerger.h"

#include "tern/Assert.h"

namespace Tern::Sync {

UpdateMerger::UpdateMerger(UserData* userData, Updater& updater, Clock& clock, UpdateLog& log,
                           Trace trace)
    : userData_(userData), updater_(updater), clock_(clock), log_(log), trace_(std::move(trace)) {}

// Callbacks hold a copy of alive_, so clearing it here makes later completions return early.
UpdateMerger::~UpdateMerger() {
    *alive_ = false;
}

// Every update goes through mergeDataUpdate; the type check happens only later, in writeUpdate.
void UpdateMerger::mergeExternalUpdate(std::unique_ptr<Update> update, Async::Completion handler) {
    mergeDataUpdate(std::move(update), std::move(handler));
}

void UpdateMerger::mergeDataUpdate(UpdatePtr external, Async::Completion handler) {
    trace_("\tMerge " + external->description() + "\n");
    retrieveInternalDataUpdate(external->globalDataID(),
                               [this, alive = alive_, external, handler = std::move(handler)](
                                   ErrorPtr error, std::unique_ptr<Update> found) {
                                   if (!*alive) {
                                       return;
                                   }
                                   if (error) {
                                       handler(std::move(error));
                                       return;
                                   }
                                   // With no internal version, the external update becomes a new
                                   // item.
                                   if (!found) {
                                       trace_("\t\tvs. (none) -> ADD\n");
                                       takeExternalUpdate(external, nullptr, handler);
                                       return;
                                   }
                                   UpdatePtr internal = std::move(found);
                                   trace_("\t\tvs. " + internal->description() + " ");
                                   const auto& externalClock = external->effectiveVectorClock();
                                   const auto& internalClock = internal->effectiveVectorClock();
                                   // For concurrent or equal clocks both tests are false, for
                                   // example {A:2,B:1} against {A:1,B:2}, and the pair goes to
                                   // conflict resolution.
                                   if (externalClock.isAfter(internalClock)) {
                                       trace_("-> OVERRIDE\n");
                                       takeExternalUpdate(external, internal, handler);
                                   } else if (externalClock.isBefore(internalClock)) {
                                       trace_("-> IGNORE\n");
                                       // Nothing is written: the receiver's version already
                                       // supersedes the external one.
                                       handler(nullptr);
                                   } else {
                                       resolveConflictingUpdates(external, internal, handler);
                                   }
                               });
}

void UpdateMerger::retrieveInternalDataUpdate(const std::string& globalDataID,
                                              UpdateLog::UpdateHandler handler) {
    log_.dataUpdateWithGlobalID(globalDataID, std::move(handler));
}

void UpdateMerger::takeExternalUpdate(UpdatePtr external, UpdatePtr internal,
                                      Async::Completion handler) {
    // With an internal version the item is replaced; without one it is added.
    if (internal) {
        overwriteDataUpdate(std::move(internal), std::move(external), std::move(handler));
    } else {
        writeUpdate(std::move(external), std::move(handler));
    }
}

void UpdateMerger::resolveConflictingUpdates(UpdatePtr external, UpdatePtr internal,
                                             Async::Completion handler) {
    trace_("-> CONFLICT: ");
    // The local log does not keep payloads, but a tie of equal times is broken on them: without
    // the local version's payload the two sides of the conflict would pick different winners.
    const bool needsLocalPayload = userData_ && !internal->isTombstone() &&
                                   !internal->serializedData() && !external->isTombstone() &&
                                   internal->physicalTime() == external->physicalTime();
    // The resolver decides without a local payload when there is no user data, either side is a
    // tombstone, the payload is already loaded, or the physical times differ.
    if (!needsLocalPayload) {
        pick(std::move(external), std::move(internal), std::move(handler));
        return;
    }
    userData_->serializeUserData(
        internal->localDataID(),
        [this, alive = alive_, external, internal, handler = std::move(handler)](
            ErrorPtr error, UserData::Payload payload) {
            if (!*alive) {
                return;
            }
            if (error) {
                trace_("\n");
                handler(std::move(error));
                return;
            }
            // The payload is attached to the shared internal update, so pick and any later write
            // see it.
            internal->setSerializedData(std::move(payload));
            pick(external, internal, handler);
        });
}

void UpdateMerger::pick(UpdatePtr external, UpdatePtr internal, Async::Completion handler) {
    // pickUpdate receives the internal update first and the external update second.
    resolver_.pickUpdate(*internal, *external,
                         [this, external, internal, handler = std::move(handler)](
                             ErrorPtr error, PickOverridingUpdate choice) {
                             if (error) {
                                 handler(std::move(error));
                                 return;
                             }
                             if (choice == PickOld) {
                                 trace_("Pick old\n");
                                 // The internal version stays; the clock now covers the external
                                 // one, so it is not offered again.
                                 updater_.keepDataUpdate(std::make_unique<Update>(*internal),
                                                         external->effectiveVectorClock(), handler);
                                 return;
                             }
                             trace_("Pick new\n");
                             // The payload was serialized for the comparison only.
                             if (userData_) {
                                 internal->setSerializedData(nullptr);
                             }
                             takeExternalUpdate(external, internal, handler);
                         });
}

void UpdateMerger::writeUpdate(UpdatePtr update, Async::Completion handler) {
    // Only a live data update, with user data present, gets an application object. Every other
    // update goes straight to the updater.
    if (update->type() != Update::DataUpdate || !userData_ || update->isTombstone()) {
        updater_.addUpdate(std::make_unique<Update>(*update), std::move(handler));
        return;
    }
    userData_->insertUserData(
        update->serializedData(), [this, alive = alive_, update, handler = std::move(handler)](
                                      ErrorPtr error, std::string localDataID) {
            if (!*alive) {
                return;
            }
            // An empty ID is turned into an error, so the update is not logged without a local
            // data ID.
            if (!error && localDataID.empty()) {
                error = makeError("No local data ID was reported for inserted update " +
                                  update->description());
            }
            if (error) {
                handler(std::move(error));
                return;
            }
            // The local data ID is set on the shared update before copying, so the logged copy
            // carries it.
            update->setLocalDataID(std::move(localDataID));
            updater_.addUpdate(std::make_unique<Update>(*update), handler);
        });
}

void UpdateMerger::overwriteDataUpdate(UpdatePtr oldUpdate, UpdatePtr newUpdate,
                                       Async::Completion handler) {
    TERN_ASSERT(oldUpdate && oldUpdate->type() == Update::DataUpdate,
                "Sync/UpdateMerger/UpdateMerger");
    TERN_ASSERT(newUpdate && newUpdate->type() == Update::DataUpdate,
                "Sync/UpdateMerger/UpdateMerger");
    // The log is written only after the user-data step succeeds; each branch below ends by calling
    // replace with that step's result.
    auto replace = [this, alive = alive_, oldUpdate, newUpdate, handler](ErrorPtr error) {
        if (!*alive) {
            return;
        }
        if (error) {
            handler(std::move(error));
            return;
        }
        updater_.replaceDataUpdate(std::make_unique<Update>(*oldUpdate),
                                   std::make_unique<Update>(*newUpdate), handler);
    };
    const bool oldIsLive = !oldUpdate->isTombstone();
    const bool newIsLive = !newUpdate->isTombstone();
    // The four cases by liveness: no user data or two tombstones touch only the log; tombstone to
    // live inserts an object; live to tombstone removes it; live to live modifies it in place.
    if (!userData_ || (!oldIsLive && !newIsLive)) {
        replace(nullptr);
    } else if (!oldIsLive) {
        // The old version was a tombstone, so no object exists and the new version gets a newly
        // inserted one.
        userData_->insertUserData(newUpdate->serializedData(),
                                  [newUpdate, replace](ErrorPtr error, std::string localDataID) {
                                      if (!error && localDataID.empty()) {
                                          error = makeError(
                                              "No local data ID was reported for inserted "
                                              "update " +
                                              newUpdate->description());
                                      }
                                      if (!error) {
                                          newUpdate->setLocalDataID(std::move(localDataID));
                                      }
                                      replace(std::move(error));
                                  });
    } else if (!newIsLive) {
        // The new version is a tombstone, so the old object is removed and no local data ID is
        // assigned to the new update.
        userData_->removeUserData(oldUpdate->localDataID(), replace);
    } else {
        userData_->modifyUserData(oldUpdate->localDataID(), newUpdate->serializedData(),
                                  [oldUpdate, newUpdate, replace](ErrorPtr error) {
                                      if (!error) {
                                          // The modified object keeps its local ID, so the new
                                          // version takes over the old one's.
                                          newUpdate->setLocalDataID(oldUpdate->localDataID());
                                      }
                                      replace(std::move(error));
                                  });
    }
}

}  // namespace Tern::Sync
