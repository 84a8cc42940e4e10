/*
 * Chooses the queue kind for a name and holds two helpers that both kinds share. One reports an
 * exception from a runAsync block on standard error. The other runs a runSync block elsewhere and
 * carries its result or exception back through a promise.
 */
#include "tern/async/RunQueue.h"

#include <cstdio>
#include <exception>
#include <future>

#include "tern/async/ErrorFromException.h"
#include "tern/async/MainRunQueue.h"
#include "tern/async/SerialRunQueue.h"

namespace Tern::Async {

std::unique_ptr<RunQueue> RunQueue::named(const std::string& name) {
    if (name == mainQueueName) {
        return std::make_unique<MainRunQueue>();
    }
    return std::make_unique<SerialRunQueue>(name);
}

void RunQueue::runReportingExceptions(const Block& block, std::string_view queueName) {
    try {
        block();
    } catch (...) {
        const ErrorPtr error = errorFromCurrentException();
        std::fprintf(stderr, "Uncaught exception in a block on run queue '%.*s': %s\n",
                     static_cast<int>(queueName.size()), queueName.data(),
                     error->message().c_str());
    }
}

void RunQueue::postAndWait(const Block& block, const std::function<void(Block)>& post) {
    // Shared, because the queue's thread may still be inside set_value() when get() returns here.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // The block is captured by reference, which works because finished.get() keeps this frame
    // alive until the block has run.
    post([&block, done] {
        try {
            block();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    // Waits for the block and rethrows its exception on the caller's thread.
    finished.get();
}

}  // namespace Tern::Async
