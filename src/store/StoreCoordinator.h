// StoreCoordinator: one opened store: the database at a path, checked against (and if older,
// migrated to) a model, with its UUID. It hands out the contexts that work on the store: one main
// context over the connection it opened, and any number of background contexts with connections of
// their own.
//
// Opening fails with a Tern::Error when the file cannot be opened, is not a store, or was written
// by a newer model version ("This store was written by a newer version of Quillbox (model version
// N); this version understands up to M."); a failed open leaves the file as it was.
//
// The coordinator is shared by its contexts and lives as long as the longest of them; it may be
// used from any thread (it holds nothing mutable after opening, but the connection it hands over).
//
// When opening added derived columns to existing rows, the coordinator fills them on a worker
// thread of its own, over its own connection, in short transactions that interleave with the
// contexts' saves; destroying the coordinator stops the filling after the current batch (the next
// opening carries on).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "store/Model.h"
#include "store/StoreIdentity.h"
#include "store/StoreOptions.h"

namespace Tern {
class SQLite;
}

namespace Quillbox {

class ObjectContext;
class SerialWorker;
class StoreConnection;

class StoreCoordinator : public std::enable_shared_from_this<StoreCoordinator> {
  public:
    // `model` must be finished. `path` is a database file (created when missing) or ":memory:".
    static std::shared_ptr<StoreCoordinator> open(std::shared_ptr<const Model> model,
                                                  const std::string& path,
                                                  const StoreOptions& options = {});
    ~StoreCoordinator();

    const Model& model() const { return *identity_->model; }
    const std::shared_ptr<const StoreIdentity>& identity() const { return identity_; }
    const std::string& storeUUID() const { return identity_->uuid; }
    const std::string& path() const { return path_; }
    bool isInMemory() const { return path_ == ":memory:"; }

    // The context over the connection opened with the store, bound to the calling thread. Only
    // one main context can be made.
    std::shared_ptr<ObjectContext> makeMainContext();
    // A context with its own connection and worker thread; see ObjectContext::perform. Throws a
    // Tern::Error for an in-memory store, whose only connection belongs to the main context.
    std::shared_ptr<ObjectContext> newBackgroundContext();

    // Blocks until the derived columns of existing rows are filled; returns at once when there
    // was nothing to fill.
    void waitUntilDerivedColumnsAreFilled();

  private:
    StoreCoordinator(std::shared_ptr<const StoreIdentity> identity, std::string path,
                     StoreOptions options, std::unique_ptr<StoreConnection> connection);

    static std::unique_ptr<Tern::SQLite> connect(const std::string& path,
                                                 const StoreOptions& options, const Model& model);
    void startFillingDerivedColumns();

    std::shared_ptr<const StoreIdentity> identity_;
    std::string path_;
    StoreOptions options_;
    std::mutex mutex_;
    std::unique_ptr<StoreConnection> firstConnection_;
    std::atomic<bool> stopFilling_{false};
    // Declared last, so that it is joined before anything it uses goes.
    std::unique_ptr<SerialWorker> filler_;
};

}  // namespace Quillbox
