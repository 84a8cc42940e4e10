// SimScheduler: the one thread of a simulation. Each site's engine gets a serial queue of its own
// (blocks of one queue run in order); replies of the network wait in one shared pool. The
// scheduler runs, at random, the head of a site queue or any reply of the pool, so completions
// arrive late and out of order. Everything is driven by the run's seeded generator.
//
// A site queue that is destroyed (the site crashed) drops its blocks. Pool entries carry the
// liveness token of whoever deferred them and are dropped once it has gone.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "tern/async/RunQueue.h"

namespace TernSim {

class SimScheduler {
  public:
    class SiteQueue final : public Tern::Async::RunQueue {
      public:
        explicit SiteQueue(SimScheduler& scheduler) : scheduler_(scheduler) {
            scheduler_.queues_.push_back(this);
        }
        ~SiteQueue() override { std::erase(scheduler_.queues_, this); }
        void runAsync(Block block) override { blocks_.push_back(std::move(block)); }
        void runSync(Block block) override { block(); }
        bool isCurrent() const override { return true; }

      private:
        friend class SimScheduler;
        SimScheduler& scheduler_;
        std::deque<Block> blocks_;
    };

    explicit SimScheduler(std::mt19937_64& random) : random_(random) {}

    void defer(std::weak_ptr<void> owner, std::function<void()> delivery) {
        pool_.push_back({std::move(owner), std::move(delivery)});
    }

    // Runs one pending block or reply chosen at random; false when nothing is pending.
    bool runOne() {
        std::vector<SiteQueue*> busy;
        for (SiteQueue* queue : queues_) {
            if (!queue->blocks_.empty()) {
                busy.push_back(queue);
            }
        }
        const std::size_t choices = busy.size() + pool_.size();
        if (choices == 0) {
            return false;
        }
        const std::size_t pick =
            std::uniform_int_distribution<std::size_t>(0, choices - 1)(random_);
        if (pick < busy.size()) {
            auto block = std::move(busy[pick]->blocks_.front());
            busy[pick]->blocks_.pop_front();
            block();
            return true;
        }
        Entry entry = std::move(pool_[pick - busy.size()]);
        pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(pick - busy.size()));
        if (!entry.owner.expired()) {
            entry.delivery();
        }
        return true;
    }

    void runUntilIdle() {
        while (runOne()) {
        }
    }

  private:
    struct Entry {
        std::weak_ptr<void> owner;
        std::function<void()> delivery;
    };

    std::mt19937_64& random_;
    // In the order of creation, so that a seed replays the same run.
    std::vector<SiteQueue*> queues_;
    std::vector<Entry> pool_;
};

}  // namespace TernSim
