// CompletionPool: completions that a fault-injecting wrapper holds back instead of calling at once.
// They all wait in one pool, and the run picks which one arrives next at random, so completions
// arrive late and out of order. Each entry names the owner it belongs to by a liveness token; an
// entry whose owner is gone (a crashed site) is dropped, never called. One thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tern/sync/sim/SeededRandom.h"

namespace TernSim {

class CompletionPool {
  public:
    void defer(std::function<void()> completion, std::weak_ptr<bool> owner) {
        entries_.push_back({std::move(completion), std::move(owner)});
    }

    // Calls one pending completion picked at random; false when none is left.
    bool deliverOne(SeededRandom& random) {
        dropOrphans();
        if (entries_.empty()) {
            return false;
        }
        const std::size_t index = random.below(entries_.size());
        Entry entry = std::move(entries_[index]);
        entries_[index] = std::move(entries_.back());
        entries_.pop_back();
        entry.completion();
        return true;
    }

    // Delivers until nothing is pending (completions may defer further ones).
    void deliverAll(SeededRandom& random) {
        while (deliverOne(random)) {
        }
    }

    std::size_t size() {
        dropOrphans();
        return entries_.size();
    }

  private:
    struct Entry {
        std::function<void()> completion;
        std::weak_ptr<bool> owner;
    };

    void dropOrphans() {
        std::erase_if(entries_, [](const Entry& entry) { return entry.owner.expired(); });
    }

    std::vector<Entry> entries_;
};

}  // namespace TernSim
