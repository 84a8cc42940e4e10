// MainRunQueue: the application's main thread seen as a RunQueue; RunQueue::named() gives one for
// the name "dispatch_get_main_queue".
//
// The common core has no run loop of its own: at start-up the application registers a Poster that
// hands blocks to its main loop, before anything creates the main queue. A MainRunQueue keeps the
// poster it was created with and only ever posts to it: destroying the queue never ends or frees
// the main loop. Registration is thread-safe.
#pragma once

#include <memory>

#include "tern/async/RunQueue.h"

namespace Tern::Async {

class MainRunQueue final : public RunQueue {
  public:
    // Implemented by the application over its main loop.
    class Poster {
      public:
        virtual ~Poster() = default;
        // Runs the block later on the main thread, never inside the caller's stack.
        virtual void post(Block block) = 0;
        virtual bool isMainThread() const = 0;
    };

    // Registers the poster for main queues created from now on; an empty pointer unregisters it.
    static void setPoster(std::shared_ptr<Poster> poster);

    // Requires a registered poster.
    MainRunQueue();

    void runAsync(Block block) override;
    void runSync(Block block) override;
    bool isCurrent() const override;

  private:
    std::shared_ptr<Poster> poster_;
};

}  // namespace Tern::Async
