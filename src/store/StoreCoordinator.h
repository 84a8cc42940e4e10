// StoreCoordinator: one opened store: the database at a path, checked against (and if older,
// migrated to) a model, with its UUID. It hands out the contexts that work on the store: one main
// context over the connection it opened, and any number of background contexts with connections of
// their own.
//
// Opening fails with a Tern::Error when the file cannot be opened, is not a store, or was written
// by a newer model version ("This store was written by a newer version of Quillbox (model version
// N); this version understands up to M."); a failed open leaves the file as it was.
//
// Saves reach every context: after a context's save (or batch deletion) commits, the coordinator
// hands its StoreChanges to each other live context, which merges them on its own thread (see
// ObjectContext).
//
// Background contexts reuse connections and worker threads: a context that goes returns its
// connection and worker to a small pool, from which the next background context takes them.
//
// The coordinator is shared by its contexts and lives as long as the longest of them; it may be
// used from any thread (its context list and pool are guarded by a mutex).
//
// The coordinator's upkeep worker does what can wait, over a connection of its own, in short
// transactions that interleave with the contexts' saves: after an opening that added derived
// columns to existing rows or found the search index incomplete, it fills the columns and then
// completes the index; after a batch deletion, and after an opening that finds some left, it
// removes deleted rows from the search index (see SearchIndex). Destroying the coordinator stops
// it after its current batch (the next opening carries on). Opening never waits for it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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
struct StoreChanges;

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
    // A context with its own connection and worker thread (taken from the pool when it has one);
    // see ObjectContext::perform. Throws a Tern::Error for an in-memory store, whose only
    // connection belongs to the main context.
    std::shared_ptr<ObjectContext> newBackgroundContext();
    // Another context bound to the calling thread, over a connection of its own (for private
    // scratch work beside the main context). Throws a Tern::Error for an in-memory store, whose
    // single connection is the main context's.
    std::shared_ptr<ObjectContext> newThreadContext();

    // A connection of its own for reading on the calling thread, beside the contexts' connections
    // (to step through a long query without holding up their writes). Throws a Tern::Error for an
    // in-memory store.
    std::unique_ptr<StoreConnection> openReadConnection();

    // Blocks until the upkeep has done what was asked of it so far; returns at once when nothing
    // was.
    void waitForUpkeep();

  private:
    friend class ObjectContext;
    StoreCoordinator(std::shared_ptr<const StoreIdentity> identity, std::string path,
                     StoreOptions options, std::unique_ptr<StoreConnection> connection);

    static std::unique_ptr<Tern::SQLite> connect(const std::string& path,
                                                 const StoreOptions& options, const Model& model);
    // Journal mode and syncing; only for a file known to be a store.
    static void configure(Tern::SQLite& database, const std::string& path,
                          const StoreOptions& options);

    std::unique_ptr<StoreConnection> newConnection();
    std::shared_ptr<ObjectContext> adopt(ObjectContext* context);

    // For ObjectContext: hands `changes` to every live context but `from`.
    void broadcast(const ObjectContext* from, const std::shared_ptr<const StoreChanges>& changes);
    // For ObjectContext: a background context's connection and worker, when it goes.
    void recycle(std::unique_ptr<StoreConnection> connection, std::unique_ptr<SerialWorker> worker);

    static constexpr std::size_t kPoolSize = 4;

    // Fills derived columns and then completes the search index, as asked, on the upkeep worker.
    void startUpkeep(bool fillDerivedColumns, bool buildSearchIndex);
    // For ObjectContext, after a batch deletion on `connection`: removes the deleted rows from
    // the search index, on the upkeep worker (in an in-memory store, at once on `connection`).
    void forgetDeletedSearchRows(StoreConnection& connection);
    // Runs `task` on the upkeep worker with the worker's connection, opened on first use.
    void postUpkeep(std::function<void(Tern::SQLite&)> task);

    std::shared_ptr<const StoreIdentity> identity_;
    std::string path_;
    StoreOptions options_;
    std::mutex mutex_;
    std::unique_ptr<StoreConnection> firstConnection_;
    std::vector<std::weak_ptr<ObjectContext>> contexts_;
    std::vector<std::pair<std::unique_ptr<StoreConnection>, std::unique_ptr<SerialWorker>>> pool_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> forgettingQueued_{false};
    // Used on the upkeep worker only.
    std::unique_ptr<StoreConnection> upkeepConnection_;
    // Declared last, so that it is joined before anything it uses goes.
    std::unique_ptr<SerialWorker> upkeep_;
};

}  // namespace Quillbox
