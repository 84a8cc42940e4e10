// FaultyRecordStore: a forwarding wrapper over the record store, one per site incarnation, that
// injects the network's faults while they are switched on: the k-th call of an operation fails
// (k drawn anew after each failure); a save is applied and then reported as a network failure;
// replies are deferred to the scheduler's pool (and so reordered) or delivered twice. Replies
// still pending when the wrapper is destroyed (its site crashed) are dropped.
#pragma once

#include <map>
#include <memory>
#include <random>

#include "tern/sync/memory/RecordStore.h"
#include "tern/sync/sim/SimScheduler.h"

namespace TernSim {

struct NetworkFaults {
    bool enabled = true;
};

class FaultyRecordStore final : public Tern::Sync::RecordStore {
  public:
    FaultyRecordStore(RecordStore& inner, SimScheduler& scheduler, std::mt19937_64& random,
                      const NetworkFaults& faults)
        : inner_(inner), scheduler_(scheduler), random_(random), faults_(faults) {}

    void fetchChanges(const std::string& token, std::size_t pageSize,
                      std::function<void(FetchResult)> callback) override {
        if (shouldFail("fetchChanges")) {
            FetchResult failed;
            failed.status = Status::NetworkFailure;
            reply(std::move(callback), std::move(failed));
            return;
        }
        inner_.fetchChanges(token, pageSize, [this, callback](FetchResult result) {
            reply(callback, std::move(result));
        });
    }

    void fetchRecord(
        const std::string& name,
        std::function<void(Status, std::optional<Tern::Sync::StoredRecord>)> callback) override {
        if (shouldFail("fetchRecord")) {
            reply(std::move(callback), Status::NetworkFailure,
                  std::optional<Tern::Sync::StoredRecord>());
            return;
        }
        inner_.fetchRecord(
            name, [this, callback](Status status, std::optional<Tern::Sync::StoredRecord> record) {
                reply(callback, status, std::move(record));
            });
    }

    void saveRecords(std::uint64_t generation, std::vector<Save> saves,
                     std::function<void(SaveResult)> callback) override {
        if (shouldFail("saveRecords")) {
            SaveResult failed;
            failed.status = Status::NetworkFailure;
            // Half the failures happen after the server applied the save.
            if (coin()) {
                inner_.saveRecords(generation, std::move(saves), [](SaveResult) {});
            }
            reply(std::move(callback), std::move(failed));
            return;
        }
        inner_.saveRecords(generation, std::move(saves), [this, callback](SaveResult result) {
            reply(callback, std::move(result));
        });
    }

    void createZone(std::function<void(Status)> callback) override {
        if (shouldFail("createZone")) {
            reply(std::move(callback), Status::NetworkFailure);
            return;
        }
        inner_.createZone([this, callback](Status status) { reply(callback, status); });
    }

  private:
    bool coin() { return std::bernoulli_distribution(0.5)(random_); }

    bool shouldFail(const std::string& operation) {
        if (!faults_.enabled) {
            return false;
        }
        auto& [calls, failAt] = calls_[operation];
        if (failAt == 0) {
            failAt = std::uniform_int_distribution<int>(1, 8)(random_);
        }
        if (++calls < failAt) {
            return false;
        }
        calls = 0;
        failAt = 0;
        return true;
    }

    // Delivers now, later, or twice, while faults are on.
    template <typename Callback, typename... Arguments>
    void reply(Callback callback, Arguments... arguments) {
        auto deliver = [callback, arguments...]() mutable { callback(arguments...); };
        if (!faults_.enabled) {
            deliver();
            return;
        }
        const int mode = std::uniform_int_distribution<int>(0, 5)(random_);
        if (mode <= 1) {
            deliver();
            return;
        }
        scheduler_.defer(alive_, deliver);
        if (mode == 5) {
            scheduler_.defer(alive_, deliver);
        }
    }

    RecordStore& inner_;
    SimScheduler& scheduler_;
    std::mt19937_64& random_;
    const NetworkFaults& faults_;
    std::map<std::string, std::pair<int, int>> calls_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace TernSim
