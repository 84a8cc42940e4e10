// QueuedRunQueue: a RunQueue for single-threaded tests. Posted blocks wait in a queue until the
// test runs them, so nothing runs inside the caller's stack and a test decides when (and whether)
// continuations happen.
#pragma once

#include <deque>

#include "tern/async/RunQueue.h"

namespace TernTest {

class QueuedRunQueue final : public Tern::Async::RunQueue {
  public:
    void runAsync(Block block) override { blocks_.push_back(std::move(block)); }
    void runSync(Block block) override { block(); }
    bool isCurrent() const override { return true; }

    // Runs the oldest block; false when there is none.
    bool runOne() {
        if (blocks_.empty()) {
            return false;
        }
        Block block = std::move(blocks_.front());
        blocks_.pop_front();
        block();
        return true;
    }
    void runUntilIdle() {
        while (runOne()) {
        }
    }
    std::size_t pending() const { return blocks_.size(); }

  private:
    std::deque<Block> blocks_;
};

}  // namespace TernTest
