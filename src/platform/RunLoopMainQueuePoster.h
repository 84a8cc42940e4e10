// RunLoopMainQueuePoster: hands the common core's main-queue blocks to the application's RunLoop,
// so that the sync core's continuations run on the main thread like everything else. The
// application registers one with Tern::Async::MainRunQueue::setPoster at start-up.
//
// The run loop must outlive the poster. The thread that constructs the poster is taken as the main
// thread.
#pragma once

#include <thread>

#include "platform/RunLoop.h"
#include "tern/async/MainRunQueue.h"

namespace Quillbox {

class RunLoopMainQueuePoster final : public Tern::Async::MainRunQueue::Poster {
  public:
    explicit RunLoopMainQueuePoster(RunLoop& runLoop)
        : runLoop_(runLoop), mainThread_(std::this_thread::get_id()) {}

    void post(Tern::Async::RunQueue::Block block) override { runLoop_.post(std::move(block)); }
    bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }

  private:
    RunLoop& runLoop_;
    std::thread::id mainThread_;
};

}  // namespace Quillbox
