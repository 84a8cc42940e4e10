/*
 * Wraps the query that a log returns from updatesBySiteSince, so that stepping through updates
 * meets the same faults as the log's other calls. A step may fail before it reaches the wrapped
 * query, or its completion may be held back in the run's pool. A held completion is called only
 * while both the query and the log that made it are still alive.
 */
#include "tern/sync/sitesim/FaultyUpdateLog.h"

namespace TernSim {

namespace {

// The wrapped log's query, with each step's completion going through the same faults.
class FaultyQuery final : public Tern::Sync::UpdateQuery {
  public:
    // owner_ is a weak copy of the log's token, so a query does not keep its log's token alive.
    FaultyQuery(std::unique_ptr<Tern::Sync::UpdateQuery> query, FaultyUpdateLog& log)
        : query_(std::move(query)), faults_(log.faults()), pool_(log.pool()), owner_(log.alive()) {}
    ~FaultyQuery() override { *alive_ = false; }

    void fetchNextUpdate(Tern::Async::CompletionHandler<bool> handler) override {
        // Drawn as a read: the second argument is the "writes" flag that the log's own calls pass.
        const auto fault = faults_.next("fetchNextUpdate", false);
        if (fault == CallFaults::Fault::FailBefore) {
            // The wrapped query is not called, and the handler gets a network error with no update
            // available.
            handler(Tern::makeError("Simulated network failure before fetchNextUpdate",
                                    Tern::Error::Network),
                    false);
            return;
        }
        query_->fetchNextUpdate(
            [this, fault, handler = std::move(handler)](Tern::ErrorPtr error, bool available) {
                // Any fault other than Defer passes the query's real result through unchanged.
                if (fault != CallFaults::Fault::Defer) {
                    handler(std::move(error), available);
                    return;
                }
                // The error is moved into shared storage so that the pool's copyable entry can
                // hand it on.
                auto held = std::make_shared<Tern::ErrorPtr>(std::move(error));
                // The query's own token: a query dropped by its fetcher takes its completions
                // along, and so does the log's crash.
                std::weak_ptr<bool> alive = alive_;
                pool_.defer(
                    [alive, owner = owner_, held, available, handler] {
                        // Checked again at delivery, because the pool itself watches only the
                        // query's token; this test also catches the log's crash.
                        if (!alive.expired() && !owner.expired()) {
                            handler(std::move(*held), available);
                        }
                    },
                    alive);
            });
    }

    // No fault applies here; faults affect only the step that fetches the next update.
    std::unique_ptr<Tern::Sync::Update> nextUpdate() override { return query_->nextUpdate(); }

  private:
    std::unique_ptr<Tern::Sync::UpdateQuery> query_;
    CallFaults& faults_;
    CompletionPool& pool_;
    std::weak_ptr<bool> owner_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

// Each query built here shares this wrapper's faults and pool and is tied to its liveness token.
std::unique_ptr<Tern::Sync::UpdateQuery> FaultyUpdateLog::updatesBySiteSince(
    const std::string& creatorID, std::uint64_t afterCount, std::uint64_t limit) {
    return std::make_unique<FaultyQuery>(log_->updatesBySiteSince(creatorID, afterCount, limit),
                                         *this);
}

}  // namespace TernSim
