// FaultyUpdateLog: a forwarding UpdateLog that injects the faults a remote log shows: a call that
// fails before it reaches the log, a write that is applied and then reported as a network error (a
// lost acknowledgement), and completions held back in the run's CompletionPool to arrive later and
// out of order. The wrapper owns the log it forwards to. Its held-back completions die with it,
// as a crashed process's pending replies do. One thread.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "tern/sync/UpdateLog.h"
#include "tern/sync/sim/CallFaults.h"
#include "tern/sync/sim/CompletionPool.h"

namespace TernSim {

// Every log call except dump() goes through route() with its operation name and a flag for whether
// it writes. Lookups that answer an Update go through lookup(), which is route() marked as a read.
class FaultyUpdateLog final : public Tern::Sync::UpdateLog {
  public:
    FaultyUpdateLog(std::unique_ptr<Tern::Sync::UpdateLog> log, CallFaults& faults,
                    CompletionPool& pool)
        : log_(std::move(log)), faults_(faults), pool_(pool) {}
    // Pool entries hold weak copies of alive_. When this wrapper is destroyed with its site, they
    // expire and the pool drops them without calling them.
    ~FaultyUpdateLog() override { *alive_ = false; }

    void vectorClock(ClockHandler handler) override {
        // Reading the clock is marked as a read; setting or merging it below is marked as a write.
        route<Tern::VectorClock>(
            "vectorClock", false, [this](ClockHandler done) { log_->vectorClock(std::move(done)); },
            std::move(handler));
    }
    void setVectorClock(Tern::VectorClock clock, Tern::Async::Completion handler) override {
        route<>(
            "setVectorClock", true,
            [this, clock](Tern::Async::Completion done) {
                log_->setVectorClock(clock, std::move(done));
            },
            std::move(handler));
    }
    void mergeVectorClock(const Tern::VectorClock& clock, ClockHandler handler) override {
        route<Tern::VectorClock>(
            "mergeVectorClock", true,
            [this, clock](ClockHandler done) { log_->mergeVectorClock(clock, std::move(done)); },
            std::move(handler));
    }
    std::unique_ptr<Tern::Sync::UpdateQuery> updatesBySiteSince(const std::string& creatorID,
                                                                std::uint64_t afterCount,
                                                                std::uint64_t limit) override;
    // Each lookup draws its own fault and may answer a null update with a network error.
    void dataUpdateWithGlobalID(const std::string& id, UpdateHandler handler) override {
        lookup(
            "dataUpdateWithGlobalID",
            [this, id](UpdateHandler done) { log_->dataUpdateWithGlobalID(id, std::move(done)); },
            std::move(handler));
    }
    void dataUpdateWithLocalID(const std::string& id, UpdateHandler handler) override {
        lookup(
            "dataUpdateWithLocalID",
            [this, id](UpdateHandler done) { log_->dataUpdateWithLocalID(id, std::move(done)); },
            std::move(handler));
    }
    void nearestUpdateAfter(const std::string& creator, std::uint64_t count,
                            UpdateHandler handler) override {
        lookup(
            "nearestUpdateAfter",
            [this, creator, count](UpdateHandler done) {
                log_->nearestUpdateAfter(creator, count, std::move(done));
            },
            std::move(handler));
    }
    void nearestUpdateBefore(const std::string& creator, std::uint64_t count,
                             UpdateHandler handler) override {
        lookup(
            "nearestUpdateBefore",
            [this, creator, count](UpdateHandler done) {
                log_->nearestUpdateBefore(creator, count, std::move(done));
            },
            std::move(handler));
    }
    void nearestBHUpdateBefore(const std::string& creator, std::uint64_t count,
                               UpdateHandler handler) override {
        lookup(
            "nearestBHUpdateBefore",
            [this, creator, count](UpdateHandler done) {
                log_->nearestBHUpdateBefore(creator, count, std::move(done));
            },
            std::move(handler));
    }
    // Marked as writes, like every call below that changes the log, so each may be applied and
    // then reported as failed.
    void insertUpdate(const Tern::Sync::Update& update, Tern::Async::Completion handler) override {
        route<>(
            "insertUpdate", true,
            [this, update](Tern::Async::Completion done) {
                log_->insertUpdate(update, std::move(done));
            },
            std::move(handler));
    }
    void removeDataUpdate(const std::string& id, Tern::Async::Completion handler) override {
        route<>(
            "removeDataUpdate", true,
            [this, id](Tern::Async::Completion done) {
                log_->removeDataUpdate(id, std::move(done));
            },
            std::move(handler));
    }
    void removeBHUpdate(const std::string& creator, std::uint64_t count,
                        Tern::Async::Completion handler) override {
        route<>(
            "removeBHUpdate", true,
            [this, creator, count](Tern::Async::Completion done) {
                log_->removeBHUpdate(creator, count, std::move(done));
            },
            std::move(handler));
    }
    void setLocalDataID(const std::string& local, const std::string& global,
                        Tern::Async::Completion handler) override {
        route<>(
            "setLocalDataID", true,
            [this, local, global](Tern::Async::Completion done) {
                log_->setLocalDataID(local, global, std::move(done));
            },
            std::move(handler));
    }
    void write(Write change, ClockHandler handler) override {
        // The change is moved into shared storage that the call lambda captures, and moved out
        // once, when the call runs.
        auto shared = std::make_shared<Write>(std::move(change));
        route<Tern::VectorClock>(
            "write", true,
            [this, shared](ClockHandler done) { log_->write(std::move(*shared), std::move(done)); },
            std::move(handler));
    }
    // Passed straight through with no fault, so dumps taken for comparison see the log as it is.
    std::string dump() override { return log_->dump(); }

    // These accessors let FaultyQuery share this log's faults, pool and liveness token.
    CallFaults& faults() { return faults_; }
    CompletionPool& pool() { return pool_; }
    const std::shared_ptr<bool>& alive() const { return alive_; }

  private:
    // Runs `call` on the wrapped log with the fault CallFaults picks, and hands its result to
    // `handler`. Results are held in shared storage so that a deferred completion can be copied.
    template <typename... Results, typename Call>
    void route(const char* operation, bool writes, Call call,
               Tern::Async::CompletionHandler<Results...> handler) {
        // One fault is drawn per call, before the wrapped log is touched.
        const auto fault = faults_.next(operation, writes);
        if (fault == CallFaults::Fault::FailBefore) {
            // The wrapped log never sees the call. The handler gets value-initialized results, for
            // instance an empty clock or a null update.
            handler(networkError(operation, "before"), Results()...);
            return;
        }
        // Only a weak token is captured, so a deferred completion dies with this wrapper.
        call([this, alive = std::weak_ptr<bool>(alive_), operation, fault,
              handler = std::move(handler)](Tern::ErrorPtr error, Results... results) mutable {
            // The wrapped log has already applied the call, but its real error and results are
            // discarded. The caller sees a network error for a change that did happen.
            if (fault == CallFaults::Fault::FailAfter) {
                handler(networkError(operation, "after"), Results()...);
                return;
            }
            if (fault != CallFaults::Fault::Defer) {
                handler(std::move(error), std::move(results)...);
                return;
            }
            // The entry must be a copyable std::function, while results such as a
            // unique_ptr<Update> can only be moved. The results and the handler therefore sit in
            // shared storage, and std::apply moves the tuple into the handler as (error,
            // results...).
            auto held = std::make_shared<std::tuple<Tern::ErrorPtr, Results...>>(
                std::move(error), std::move(results)...);
            auto shared =
                std::make_shared<Tern::Async::CompletionHandler<Results...>>(std::move(handler));
            // The entry is keyed to this wrapper's token, so a site crash before delivery drops
            // it.
            pool_.defer([held, shared] { std::apply(*shared, std::move(*held)); }, alive);
        });
    }

    template <typename Call>
    void lookup(const char* operation, Call call, UpdateHandler handler) {
        // A lookup only reads, so it is passed as a read.
        route<std::unique_ptr<Tern::Sync::Update>>(operation, false, std::move(call),
                                                   std::move(handler));
    }

    // Gives messages such as "Simulated network failure after insertUpdate".
    static Tern::ErrorPtr networkError(const char* operation, const char* when) {
        return Tern::makeError(std::string("Simulated network failure ") + when + " " + operation,
                               Tern::Error::Network);
    }

    // Owned by the wrapper and destroyed with it, when the site closes.
    std::unique_ptr<Tern::Sync::UpdateLog> log_;
    CallFaults& faults_;
    CompletionPool& pool_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace TernSim
