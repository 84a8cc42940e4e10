/*
 * Turns the application's notices about its own objects into log changes. New and changed items
 * get new updates through the Updater, and ID lookups read the log directly. Handlers are optional
 * here; orNothing substitutes a no-op, so the Updater and the log always receive a callable.
 */
#include "tern/sync/UpdateRegister.h"

namespace Tern::Sync {

namespace {

// An empty handler becomes one that ignores its error.
Async::Completion orNothing(Async::Completion handler) {
    return handler ? std::move(handler) : [](ErrorPtr) {};
}

}  // namespace

UpdateRegister::UpdateRegister(Updater& updater, UpdateLog& log) : updater_(updater), log_(log) {}

void UpdateRegister::addNewDataUpdate(const std::string& localDataID,
                                      const std::string& globalDataID, Async::Completion handler) {
    // addDataUpdate builds the same update but passes it to addUpdate instead.
    updater_.timestampAndAddNewLocalUpdate(std::make_unique<Update>(localDataID, globalDataID),
                                           orNothing(std::move(handler)));
}

void UpdateRegister::addDataUpdate(const std::string& localDataID, const std::string& globalDataID,
                                   Async::Completion handler) {
    updater_.addUpdate(std::make_unique<Update>(localDataID, globalDataID),
                       orNothing(std::move(handler)));
}

void UpdateRegister::refreshModifiedData(const std::string& localDataID,
                                         Async::Completion handler) {
    refreshDataUpdate(localDataID, false, std::move(handler));
}

void UpdateRegister::refreshDeletedData(const std::string& localDataID, Async::Completion handler) {
    refreshDataUpdate(localDataID, true, std::move(handler));
}

void UpdateRegister::setLocalDataID(const std::string& localDataID, const std::string& globalDataID,
                                    Async::Completion handler) {
    log_.setLocalDataID(localDataID, globalDataID, orNothing(std::move(handler)));
}

void UpdateRegister::localToGlobalDataID(const std::string& localDataID,
                                         Async::CompletionHandler<std::string> handler) {
    log_.dataUpdateWithLocalID(
        localDataID, [handler = std::move(handler)](ErrorPtr error, std::unique_ptr<Update> found) {
            if (handler) {
                // A missing update gives an empty string with no error, following the log's rule
                // that "none" is an empty pointer.
                handler(std::move(error), found ? found->globalDataID() : std::string());
            }
        });
}

void UpdateRegister::globalToLocalDataID(const std::string& globalDataID,
                                         Async::CompletionHandler<std::string, bool> handler) {
    log_.dataUpdateWithGlobalID(globalDataID, [handler = std::move(handler)](
                                                  ErrorPtr error, std::unique_ptr<Update> found) {
        if (handler) {
            // The flag is true only for a found tombstone; when nothing is found, the result is an
            // empty ID and false.
            handler(std::move(error), found ? found->localDataID() : std::string(),
                    found && found->isTombstone());
        }
    });
}

void UpdateRegister::refreshDataUpdate(const std::string& localDataID, bool deleted,
                                       Async::Completion handler) {
    log_.dataUpdateWithLocalID(
        localDataID, [this, localDataID, deleted, handler = orNothing(std::move(handler))](
                         ErrorPtr error, std::unique_ptr<Update> old) {
            // Unlike the lookups, a missing update is an error here, because there is no version
            // to replace.
            if (!error && !old) {
                error = makeError("No data update matches local data ID '" + localDataID + "'");
            }
            if (error) {
                handler(std::move(error));
                return;
            }
            // A deleted item gets an empty local data ID, while the global data ID carries over,
            // so the new version replaces the same item.
            auto fresh = std::make_unique<Update>(deleted ? std::string() : localDataID,
                                                  old->globalDataID());
            updater_.timestampAndReplaceWithNewLocalDataUpdate(std::move(old), std::move(fresh),
                                                               handler);
        });
}

}  // namespace Tern::Sync
