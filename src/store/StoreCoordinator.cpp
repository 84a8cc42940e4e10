#include "store/StoreCoordinator.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "platform/Warning.h"
#include "store/ObjectContext.h"
#include "store/SerialWorker.h"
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

std::unique_ptr<Tern::SQLite> StoreCoordinator::connect(const std::string& path,
                                                        const StoreOptions& options,
                                                        const Model& model) {
    auto database = Tern::SQLite::open(path);
    for (const auto& function : model.functions()) {
        function.registerOn(*database);
    }
    database->setBusyTimeout(options.busyTimeout);
    if (path != ":memory:" && options.writeAheadLog) {
        database->exec("PRAGMA journal_mode = WAL");
    }
    database->exec(options.fullSync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    return database;
}

std::shared_ptr<StoreCoordinator> StoreCoordinator::open(std::shared_ptr<const Model> model,
                                                         const std::string& path,
                                                         const StoreOptions& options) {
    TERN_ASSERT(model && model->isFinished(), "Store/StoreCoordinator");
    try {
        auto database = connect(path, options, *model);
        auto identity = std::make_shared<StoreIdentity>();
        identity->uuid = StoreSchema::prepare(*database, *model);
        bool hasFill = StoreSchema::hasDerivedColumnsToFill(*database);
        identity->session = boost::uuids::to_string(boost::uuids::random_generator()());
        identity->model = std::move(model);
        auto coordinator = std::shared_ptr<StoreCoordinator>(
            new StoreCoordinator(std::move(identity), path, options,
                                 std::make_unique<StoreConnection>(std::move(database))));
        if (path != ":memory:" && hasFill) {
            coordinator->startFillingDerivedColumns();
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
    stopFilling_ = true;
}

void StoreCoordinator::startFillingDerivedColumns() {
    filler_ = std::make_unique<SerialWorker>();
    filler_->post([this] {
        try {
            auto database = connect(path_, options_, model());
            while (!stopFilling_ &&
                   StoreSchema::fillDerivedColumns(*database, model(), fillBatchRows)) {
            }
        } catch (const Tern::Error& error) {
            // The next opening tries again; until then the unfilled rows sort as if empty.
            printWarning("Can't fill the store's derived columns: " + error.message());
        }
    });
}

void StoreCoordinator::waitUntilDerivedColumnsAreFilled() {
    if (filler_) {
        filler_->postAndWait([] {});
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
    auto connection = std::make_unique<StoreConnection>(connect(path_, options_, model()));
    return std::shared_ptr<ObjectContext>(
        new ObjectContext(shared_from_this(), std::move(connection), true));
}

}  // namespace Quillbox
