#include "store/StoreCoordinator.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "store/ObjectContext.h"
#include "store/SearchIndex.h"
#include "store/SearchIndexBuilder.h"
#include "store/StoreConnection.h"
#include "store/StoreSchema.h"
#include "tern/Assert.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"

namespace Quillbox {

std::unique_ptr<Tern::SQLite> StoreCoordinator::connect(const std::string& path,
                                                        const StoreOptions& options) {
    auto database = Tern::SQLite::open(path);
    database->setBusyTimeout(options.busyTimeout);
    if (path != ":memory:" && options.writeAheadLog) {
        database->exec("PRAGMA journal_mode = WAL");
    }
    database->exec(options.fullSync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    SearchIndex::registerFunctions(*database);
    return database;
}

std::shared_ptr<StoreCoordinator> StoreCoordinator::open(std::shared_ptr<const Model> model,
                                                         const std::string& path,
                                                         const StoreOptions& options) {
    TERN_ASSERT(model && model->isFinished(), "Store/StoreCoordinator");
    try {
        auto database = connect(path, options);
        auto identity = std::make_shared<StoreIdentity>();
        identity->uuid = StoreSchema::prepare(*database, *model);
        bool indexPending = !SearchIndex::pendingRows(*database).empty();
        identity->session = boost::uuids::to_string(boost::uuids::random_generator()());
        identity->model = std::move(model);
        std::shared_ptr<StoreCoordinator> coordinator(
            new StoreCoordinator(std::move(identity), path, options,
                                 std::make_unique<StoreConnection>(std::move(database))));
        if (indexPending && options.buildSearchIndex && path != ":memory:") {
            coordinator->indexBuilder_ =
                std::thread([raw = coordinator.get()] { raw->buildSearchIndex(); });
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
    stopping_ = true;
    if (indexBuilder_.joinable()) {
        indexBuilder_.join();
    }
}

void StoreCoordinator::buildSearchIndex() {
    // Small batches keep each write transaction short, so a save of the main context waits little.
    constexpr std::size_t kRowsPerBatch = 200;
    try {
        auto database = connect(path_, options_);
        SearchIndexBuilder builder(*database, model());
        while (!stopping_ && builder.step(kRowsPerBatch)) {
        }
    } catch (const Tern::Error&) {
        // The rows stay marked as waiting, searches stay exact by folding them in SQL, and the next
        // opening of the store resumes.
    }
}

std::shared_ptr<ObjectContext> StoreCoordinator::makeMainContext() {
    std::lock_guard lock(mutex_);
    TERN_ASSERT(firstConnection_ && "The main context was already made", "Store/StoreCoordinator");
    return std::shared_ptr<ObjectContext>(
        new ObjectContext(shared_from_this(), std::move(firstConnection_), false));
}

std::shared_ptr<ObjectContext> StoreCoordinator::newBackgroundContext() {
    if (isInMemory()) {
        throw Tern::Error("An in-memory store has no background contexts");
    }
    auto connection = std::make_unique<StoreConnection>(connect(path_, options_));
    return std::shared_ptr<ObjectContext>(
        new ObjectContext(shared_from_this(), std::move(connection), true));
}

}  // namespace Quillbox
