/*
 * Opens a store and hands out the contexts that work on it. open connects, inspects the file
 * before changing any setting, configures it, creates or migrates the schema and wraps the first
 * connection in the coordinator, then may queue upkeep. Contexts are held weakly, so broadcast
 * reaches the live ones without keeping them alive, and background contexts take connection and
 * worker pairs from a pool that recycle refills. The upkeep worker is made by the first postUpkeep
 * and opens its own connection with its first task; stopping_, set by the destructor, makes queued
 * tasks return and batch loops end.
 */
#include "store/StoreCoordinator.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "platform/Warning.h"
#include "store/ObjectContext.h"
#include "store/SearchIndex.h"
#include "store/SearchIndexBuilder.h"
#include "store/SerialWorker.h"
#include "store/StoreChanges.h"
#include "store/StoreConnection.h"
#include "store/StoreSchema.h"
#include "tern/Assert.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"

namespace Quillbox {

namespace {

// Rows per transaction of the filling: small enough that a save waits little for one.
constexpr std::size_t fillBatchRows = 2000;

}  // namespace

// Every connection is opened here, so each one has the model's functions, the search index's
// functions and the busy timeout. Journal and sync settings are left to configure, which runs once
// the file is known to be a store.
std::unique_ptr<Tern::SQLite> StoreCoordinator::connect(const std::string& path,
                                                        const StoreOptions& options,
                                                        const Model& model) {
    auto database = Tern::SQLite::open(path);
    for (const auto& function : model.functions()) {
        function.registerOn(*database);
    }
    database->setBusyTimeout(options.busyTimeout);
    SearchIndex::registerFunctions(*database);
    return database;
}

void StoreCoordinator::configure(Tern::SQLite& database, const std::string& path,
                                 const StoreOptions& options) {
    // An in-memory database has no file for a write-ahead log, so WAL is asked for only on a real
    // path.
    if (path != ":memory:" && options.writeAheadLog) {
        database.exec("PRAGMA journal_mode = WAL");
    }
    database.exec(options.fullSync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    // Zeroing every freed page (SQLite's default on Debian) wrote each deleted image once more
    // and tripled the cost of trimming a history; pages that are written anyway are still zeroed.
    database.exec("PRAGMA secure_delete = FAST");
}

std::shared_ptr<StoreCoordinator> StoreCoordinator::open(std::shared_ptr<const Model> model,
                                                         const std::string& path,
                                                         const StoreOptions& options) {
    TERN_ASSERT(model && model->isFinished(), "Store/StoreCoordinator");
    try {
        auto database = connect(path, options, *model);
        // A file that is not ours must not even change its journal mode.
        auto schema = StoreSchema::inspect(*database, *model);
        configure(*database, path, options);
        auto identity = std::make_shared<StoreIdentity>();
        identity->uuid = schema.prepare(*database);
        // Both probes run on the first connection before it moves into the coordinator, and they
        // decide whether upkeep is queued.
        bool indexPending = !SearchIndex::pendingRows(*database).empty();
        bool hasFill = StoreSchema::hasDerivedColumnsToFill(*database);
        identity->session = boost::uuids::to_string(boost::uuids::random_generator()());
        identity->model = std::move(model);
        // The constructor is private, so std::make_shared can't reach it; the coordinator must be
        // owned by a shared_ptr before the context factories call shared_from_this.
        std::shared_ptr<StoreCoordinator> coordinator(
            new StoreCoordinator(std::move(identity), path, options,
                                 std::make_unique<StoreConnection>(std::move(database))));
        bool buildIndex = indexPending && options.maintainSearchIndex;
        // No upkeep for an in-memory store: its worker needs a second connection, and
        // newConnection throws for ':memory:'.
        if (path != ":memory:" && (hasFill || buildIndex)) {
            coordinator->startUpkeep(hasFill, buildIndex);
        }
        auto& connection = *coordinator->firstConnection_;
        if (path != ":memory:" && options.maintainSearchIndex &&
            SearchIndex::hasDeletedRows(connection.database(), coordinator->model())) {
            coordinator->forgetDeletedSearchRows(connection);
        }
        return coordinator;
    } catch (Tern::Error& error) {
        error.prefix("Can't open the store at '" + path + "': ");
        throw;
    }
}

StoreCoordinator::StoreCoordinator(std::shared_ptr<const StoreIdentity> identity, std::string path,
                                   StoreOptions options,
                                   std::unique_ptr<StoreConnection> connection)
    : identity_(std::move(identity)),
      path_(std::move(path)),
      options_(options),
      firstConnection_(std::move(connection)) {}

StoreCoordinator::~StoreCoordinator() {
    // stopping_ comes first, so a queued task returns at once and a running batch loop stops
    // before its next batch; resetting upkeep_ then ends the worker while upkeepConnection_ still
    // exists.
    stopping_ = true;
    upkeep_.reset();
}

void StoreCoordinator::postUpkeep(std::function<void(Tern::SQLite&)> task) {
    std::lock_guard lock(mutex_);
    if (!upkeep_) {
        upkeep_ = std::make_unique<SerialWorker>();
    }
    upkeep_->post([this, task = std::move(task)] {
        if (stopping_) {
            return;
        }
        // Opened on the worker thread by the first task; a failure warns and drops only this task,
        // and the next task tries again.
        if (!upkeepConnection_) {
            try {
                upkeepConnection_ = newConnection();
            } catch (const Tern::Error& error) {
                printWarning("Can't open the store for its upkeep: " + error.message());
                return;
            }
        }
        task(upkeepConnection_->database());
    });
}

void StoreCoordinator::forgetDeletedSearchRows(StoreConnection& connection) {
    // Each batch holds the write lock briefly, so a context's save waits little.
    constexpr std::size_t kRowsPerBatch = 100;
    // An in-memory store has no upkeep connection, so every batch runs at once on the caller's
    // connection.
    if (isInMemory()) {
        while (SearchIndex::forgetDeletedRows(connection.database(), model(), kRowsPerBatch)) {
        }
        return;
    }
    // exchange(true) keeps at most one removal task queued; a request made while one waits returns
    // here, because that task will reach these rows too.
    if (!options_.maintainSearchIndex || forgettingQueued_.exchange(true)) {
        return;
    }
    postUpkeep([this](Tern::SQLite& database) {
        // Cleared before the work starts, so a deletion that commits while this task runs queues a
        // new task instead of being missed.
        forgettingQueued_ = false;
        try {
            while (!stopping_ && SearchIndex::forgetDeletedRows(database, model(), kRowsPerBatch)) {
            }
        } catch (const Tern::Error& error) {
            // The rows wait in the store; the next batch deletion or opening tries again.
            printWarning("Can't remove deleted clippings from the search index: " +
                         error.message());
        }
    });
}

void StoreCoordinator::startUpkeep(bool fillDerivedColumns, bool buildSearchIndex) {
    // Small batches keep each write transaction short, so a save of a context waits little.
    constexpr std::size_t kSearchRowsPerBatch = 200;
    // Each phase has its own try, so a failed fill doesn't keep the index from being built. With
    // IDs up to 5000 and fillBatchRows at 2000, the fill takes three transactions (IDs 3001 to
    // 5000, 1001 to 3000, then 0 to 1000), and a fourth call returns false when no other entity
    // waits.
    postUpkeep([this, fillDerivedColumns, buildSearchIndex](Tern::SQLite& database) {
        try {
            while (fillDerivedColumns && !stopping_ &&
                   StoreSchema::fillDerivedColumns(database, model(), fillBatchRows)) {
            }
        } catch (const Tern::Error& error) {
            // The next opening tries again; until then the unfilled rows sort as if empty.
            printWarning("Can't fill the store's derived columns: " + error.message());
        }
        try {
            if (buildSearchIndex) {
                SearchIndexBuilder builder(database, model());
                while (!stopping_ && builder.step(kSearchRowsPerBatch)) {
                }
            }
        } catch (const Tern::Error&) {
            // The rows stay marked as waiting, searches stay exact by folding them in SQL, and the
            // next opening of the store resumes.
        }
    });
}

std::shared_ptr<ObjectContext> StoreCoordinator::adopt(ObjectContext* context) {
    // The coordinator keeps only a weak pointer: each context holds the coordinator through
    // shared_from_this, and a strong pointer back would keep both alive.
    std::shared_ptr<ObjectContext> handle(context);
    std::lock_guard lock(mutex_);
    // Dead entries are pruned on each adoption, so the list doesn't grow with every context ever
    // made.
    std::erase_if(contexts_, [](const auto& weak) { return weak.expired(); });
    contexts_.push_back(handle);
    return handle;
}

std::unique_ptr<StoreConnection> StoreCoordinator::newConnection() {
    if (isInMemory()) {
        throw Tern::Error("An in-memory store has a single context");
    }
    auto database = connect(path_, options_, model());
    configure(*database, path_, options_);
    return std::make_unique<StoreConnection>(std::move(database));
}

void StoreCoordinator::waitForUpkeep() {
    SerialWorker* upkeep = nullptr;
    {
        std::lock_guard lock(mutex_);
        // Only the pointer is read under the mutex. The wait runs without it, so other callers
        // aren't held up, and waiting for an empty task reaches past every task queued before it.
        upkeep = upkeep_.get();
    }
    if (upkeep) {
        upkeep->postAndWait([] {});
    }
}

std::shared_ptr<ObjectContext> StoreCoordinator::makeMainContext() {
    std::unique_ptr<StoreConnection> connection;
    {
        std::lock_guard lock(mutex_);
        TERN_ASSERT(firstConnection_ && "The main context was already made",
                    "Store/StoreCoordinator");
        connection = std::move(firstConnection_);
    }
    return adopt(new ObjectContext(shared_from_this(), std::move(connection), nullptr));
}

std::shared_ptr<ObjectContext> StoreCoordinator::newThreadContext() {
    return adopt(new ObjectContext(shared_from_this(), newConnection(), nullptr));
}

std::shared_ptr<ObjectContext> StoreCoordinator::newBackgroundContext() {
    if (isInMemory()) {
        throw Tern::Error("An in-memory store has no background contexts");
    }
    std::unique_ptr<StoreConnection> connection;
    std::unique_ptr<SerialWorker> worker;
    {
        std::lock_guard lock(mutex_);
        // The pool is used last in, first out, and a connection always comes with the worker it
        // was pooled with.
        if (!pool_.empty()) {
            connection = std::move(pool_.back().first);
            worker = std::move(pool_.back().second);
            pool_.pop_back();
        }
    }
    if (!connection) {
        connection = newConnection();
        worker = std::make_unique<SerialWorker>();
    }
    return adopt(new ObjectContext(shared_from_this(), std::move(connection), std::move(worker)));
}

void StoreCoordinator::recycle(std::unique_ptr<StoreConnection> connection,
                               std::unique_ptr<SerialWorker> worker) {
    std::lock_guard lock(mutex_);
    // With kPoolSize (4) pairs already pooled, the extra pair is not kept and is destroyed with
    // the arguments.
    if (pool_.size() < kPoolSize) {
        pool_.emplace_back(std::move(connection), std::move(worker));
    }
}

void StoreCoordinator::broadcast(const ObjectContext* from,
                                 const std::shared_ptr<const StoreChanges>& changes) {
    // Strong pointers are taken under the mutex, and receive runs only after the mutex is
    // released, so each receiver stays alive through its call and may call back into methods that
    // lock the mutex.
    std::vector<std::shared_ptr<ObjectContext>> receivers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& weak : contexts_) {
            auto context = weak.lock();
            if (context && context.get() != from) {
                receivers.push_back(std::move(context));
            }
        }
    }
    for (const auto& context : receivers) {
        context->receive(changes);
    }
}

std::unique_ptr<StoreConnection> StoreCoordinator::openReadConnection() {
    return newConnection();
}

}  // namespace Quillbox
