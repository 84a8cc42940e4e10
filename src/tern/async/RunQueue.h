// RunQueue: a serial queue of blocks. runAsync() posts a block and returns at once; the block never
// runs inside the caller's stack. runSync() runs a block on the queue and waits for it; called on
// the queue's own thread it runs the block at once instead of waiting for itself.
//
// A block that throws from runAsync() is reported on standard error and the queue goes on; an
// exception of a runSync() block reaches the caller of runSync(), on the caller's thread.
// Blocks may be posted from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Tern::Async {

class RunQueue {
  public:
    using Block = std::function<void()>;

    // The name under which named() gives the application's main queue (see MainRunQueue).
    static constexpr std::string_view mainQueueName = "dispatch_get_main_queue";

    // The application's main queue for mainQueueName; otherwise a new SerialRunQueue with that
    // name.
    static std::unique_ptr<RunQueue> named(const std::string& name);

    virtual ~RunQueue() = default;

    virtual void runAsync(Block block) = 0;
    virtual void runSync(Block block) = 0;
    // Whether the calling thread is the one that runs this queue's blocks.
    virtual bool isCurrent() const = 0;

  protected:
    // Runs a block posted with runAsync(): an exception is reported, not let loose on the loop.
    static void runReportingExceptions(const Block& block, std::string_view queueName);
    // Hands `block` to `post` and waits until it has run; its exception is rethrown here.
    static void postAndWait(const Block& block, const std::function<void(Block)>& post);
};

}  // namespace Tern::Async
