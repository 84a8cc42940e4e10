// UpdateRegister: how the application records its own changes on the local site. Each new,
// modified or deleted object becomes a new local data update in the site's log (stamped by the
// updater), and the register translates between local data IDs (the application's) and global
// data IDs (shared by all sites).
// Handlers are called exactly once; an empty handler drops the result. Does not own the updater
// or log, which must outlive it. One thread.
#pragma once

#include <string>

#include "tern/async/Completion.h"
#include "tern/sync/UpdateLog.h"
#include "tern/sync/Updater.h"

namespace Tern::Sync {

class UpdateRegister {
  public:
    UpdateRegister(Updater& updater, UpdateLog& log);
    virtual ~UpdateRegister() = default;

    // A new object: its global data ID must not be empty (callers make it a fresh UUID).
    virtual void addNewDataUpdate(const std::string& localDataID, const std::string& globalDataID,
                                  Async::Completion handler);
    // A placeholder for an object known only by its global ID: logged without a creator time,
    // so it is never sent.
    virtual void addDataUpdate(const std::string& localDataID, const std::string& globalDataID,
                               Async::Completion handler);
    virtual void refreshModifiedData(const std::string& localDataID, Async::Completion handler);
    virtual void refreshDeletedData(const std::string& localDataID, Async::Completion handler);
    virtual void setLocalDataID(const std::string& localDataID, const std::string& globalDataID,
                                Async::Completion handler);
    // The global data ID, empty when the local data ID has no data update.
    virtual void localToGlobalDataID(const std::string& localDataID,
                                     Async::CompletionHandler<std::string> handler);
    // The local data ID and whether the item is deleted; empty and false when unknown.
    virtual void globalToLocalDataID(const std::string& globalDataID,
                                     Async::CompletionHandler<std::string, bool> handler);
    // Replaces the data update of a local object with a new local version (a tombstone when
    // deleted). An object without a data update is an error and nothing changes.
    virtual void refreshDataUpdate(const std::string& localDataID, bool deleted,
                                   Async::Completion handler);

  private:
    Updater& updater_;
    UpdateLog& log_;
};

}  // namespace Tern::Sync
