/*
 * Stamps a site's own updates and writes updates into the update log, with every write going
 * through the serial write queue. Each public writing operation wraps its steps in a job: stampNow
 * asks the clock for an incremented vector clock and stamps the update, then addNow or replaceNow
 * build an UpdateLog::Write, and writeNow hands it to the log and reports the stored clock back to
 * the clock. The updates are held in shared pointers so the queued lambdas can capture them by
 * copy. The shared alive_ flag lets every pending completion see that the updater is gone.
 */
#include "tern/sync/Updater.h"

#include "tern/Assert.h"

namespace Tern::Sync {

Updater::Updater(Clock& clock, UpdateLog& log, bool keepsSerializedData, PhysicalTime now)
    : clock_(clock), log_(log), keepsSerializedData_(keepsSerializedData), now_(std::move(now)) {}

// Pending clock and log completions hold a copy of this flag; once it is false they return without
// touching members or calling their handler.
Updater::~Updater() {
    *alive_ = false;
}

void Updater::serialized(SerialWriteQueue::Job job, Async::Completion handler) {
    writes_.enqueue(std::move(job), std::move(handler));
}

void Updater::timestampNewLocalUpdate(std::unique_ptr<Update> update,
                                      Async::CompletionHandler<std::unique_ptr<Update>> handler) {
    // Shared so the completion lambda can capture it by copy; the handler later gets a fresh copy
    // of the stamped object.
    UpdatePtr shared = std::move(update);
    stampNow(shared, [shared, handler = std::move(handler)](ErrorPtr error) {
        // On error stampUpdate was skipped, so the copy is the update as it came in.
        handler(std::move(error), std::make_unique<Update>(*shared));
    });
}

void Updater::stampNow(UpdatePtr update, Async::Completion handler) {
    // The creator count is this site's entry in the returned clock: for clock {S:5, T:2} and site
    // ID S the update gets creator time <S:5> and vector clock {S:5, T:2}.
    clock_.incrementedVectorClock([this, alive = alive_, update, handler = std::move(handler)](
                                      ErrorPtr error, VectorClock clock, std::string siteID) {
        if (!*alive) {
            return;
        }
        if (!error) {
            stampUpdate(*update, siteID, clock.counter(siteID), clock, now_());
        }
        handler(std::move(error));
    });
}

void Updater::addUpdate(std::unique_ptr<Update> update, Async::Completion handler) {
    UpdatePtr shared = std::move(update);
    // addNow runs only when the queue reaches this job; the caller's handler gets the result of
    // the log write.
    serialized([this, shared](Async::Completion done) { addNow(shared, std::move(done)); },
               std::move(handler));
}

void Updater::timestampAndAddNewLocalUpdate(std::unique_ptr<Update> update,
                                            Async::Completion handler) {
    UpdatePtr shared = std::move(update);
    serialized(
        [this, shared](Async::Completion done) {
            // Stamping inside the job means no other stamp can read the clock until this update is
            // written, so two updates never share a creator count.
            stampNow(shared, [this, shared, done = std::move(done)](ErrorPtr error) {
                if (error) {
                    done(std::move(error));
                    return;
                }
                addNow(shared, done);
            });
        },
        std::move(handler));
}

void Updater::replaceDataUpdate(std::unique_ptr<Update> oldUpdate,
                                std::unique_ptr<Update> newUpdate, Async::Completion handler) {
    UpdatePtr oldShared = std::move(oldUpdate);
    UpdatePtr newShared = std::move(newUpdate);
    serialized([this, oldShared, newShared](
                   Async::Completion done) { replaceNow(oldShared, newShared, std::move(done)); },
               std::move(handler));
}

void Updater::timestampAndReplaceWithNewLocalDataUpdate(std::unique_ptr<Update> oldUpdate,
                                                        std::unique_ptr<Update> newUpdate,
                                                        Async::Completion handler) {
    UpdatePtr oldShared = std::move(oldUpdate);
    UpdatePtr newShared = std::move(newUpdate);
    serialized(
        [this, oldShared, newShared](Async::Completion done) {
            stampNow(newShared,
                     [this, oldShared, newShared, done = std::move(done)](ErrorPtr error) {
                         if (error) {
                             done(std::move(error));
                             return;
                         }
                         replaceNow(oldShared, newShared, done);
                     });
        },
        std::move(handler));
}

void Updater::eliminateDataUpdate(std::unique_ptr<Update> update, Async::Completion handler) {
    // The write carries only replacedGlobalDataID and no new update, so the log row of that global
    // data ID is removed with nothing put in its place.
    TERN_ASSERT(update && update->type() == Update::DataUpdate, "Sync/Updater/BH/BHUpdater");
    UpdateLog::Write write;
    write.replacedGlobalDataID = update->globalDataID();
    // The captured write is moved out when the job runs, so this relies on the queue running each
    // job once.
    auto shared = std::make_shared<UpdateLog::Write>(std::move(write));
    serialized(
        [this, shared](Async::Completion done) { writeNow(std::move(*shared), std::move(done)); },
        std::move(handler));
}

void Updater::keepDataUpdate(std::unique_ptr<Update> kept, const VectorClock& clock,
                             Async::Completion handler) {
    auto write = std::make_shared<UpdateLog::Write>();
    // The write has no update, only the expectation and the clock, so the log keeps its row and
    // merges the clock only while `kept`'s creator time is still the one stored.
    write->expected = UpdateLog::Expectation{kept->globalDataID(), kept->creatorTime()};
    write->clock = clock;
    serialized(
        [this, write](Async::Completion done) { writeNow(std::move(*write), std::move(done)); },
        std::move(handler));
}

void Updater::stampUpdate(Update& update, const std::string& creatorID, std::uint64_t creatorCount,
                          const VectorClock& clock, std::uint64_t physicalTime) {
    update.setCreatorTime(creatorID, creatorCount);
    update.setVectorClock(clock);
    update.setPhysicalTime(physicalTime);
}

ErrorPtr Updater::cleanseUpdateBeforeInsertion(Update& update) {
    TERN_ASSERT(update.type() == Update::DataUpdate, "Sync/Updater/Updater");
    // Refused before anything reaches the log; the handler gets this error and the log is
    // unchanged.
    if (update.globalDataID().empty()) {
        return makeError("Missing globalDataID in to-be-inserted data update: " +
                         update.description());
    }
    if (!keepsSerializedData_) {
        // Only the log's copy loses the payload; this is why the clock is read before cleansing in
        // addNow and replaceNow.
        update.setSerializedData(nullptr);
    }
    return nullptr;
}

void Updater::addNow(UpdatePtr update, Async::Completion handler) {
    UpdateLog::Write write;
    // The clock to merge is the update's full one, taken before cleansing may clear it.
    write.clock = update->effectiveVectorClock();
    if (ErrorPtr error = cleanseUpdateBeforeInsertion(*update)) {
        handler(std::move(error));
        return;
    }
    // The log gets its own copy of the cleansed update; the shared one stays with the queued
    // lambdas.
    write.update = std::make_unique<Update>(*update);
    writeNow(std::move(write), std::move(handler));
}

void Updater::replaceNow(UpdatePtr oldUpdate, UpdatePtr newUpdate, Async::Completion handler) {
    TERN_ASSERT(oldUpdate && oldUpdate->type() == Update::DataUpdate, "Sync/Updater/Updater");
    UpdateLog::Write write;
    // Removal of the old row and insertion of the new one depend on the logged version still
    // having the old creator time, all in one log write.
    write.expected = UpdateLog::Expectation{oldUpdate->globalDataID(), oldUpdate->creatorTime()};
    write.replacedGlobalDataID = oldUpdate->globalDataID();
    write.clock = newUpdate->effectiveVectorClock();
    if (ErrorPtr error = cleanseUpdateBeforeInsertion(*newUpdate)) {
        handler(std::move(error));
        return;
    }
    write.update = std::make_unique<Update>(*newUpdate);
    writeNow(std::move(write), std::move(handler));
}

void Updater::writeNow(UpdateLog::Write write, Async::Completion handler) {
    log_.write(std::move(write), [this, alive = alive_, handler = std::move(handler)](
                                     ErrorPtr error, VectorClock stored) {
        if (!*alive) {
            return;
        }
        if (!error) {
            // The clock learns the log's stored clock only after a successful write, never for a
            // failed one.
            clock_.didStoreVectorClock(stored);
        }
        handler(std::move(error));
    });
}

}  // namespace Tern::Sync
