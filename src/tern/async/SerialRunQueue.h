// SerialRunQueue: a RunQueue with a thread of its own that runs the posted blocks one at a time, in
// the order they were posted.
//
// Destroying the queue runs the blocks still queued and then ends its thread. A block may destroy
// its own queue: the thread then finishes the remaining blocks on its own and exits.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "tern/async/RunQueue.h"

namespace Tern::Async {

class SerialRunQueue final : public RunQueue {
  public:
    explicit SerialRunQueue(std::string name);
    ~SerialRunQueue() override;
    SerialRunQueue(const SerialRunQueue&) = delete;
    SerialRunQueue& operator=(const SerialRunQueue&) = delete;

    void runAsync(Block block) override;
    void runSync(Block block) override;
    bool isCurrent() const override;

    const std::string& name() const;

  private:
    struct Shared;
    static void runBlocks(std::shared_ptr<Shared> shared);
    void post(Block block);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::thread::id threadID_;
};

}  // namespace Tern::Async
