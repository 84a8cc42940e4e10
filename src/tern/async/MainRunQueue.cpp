/*
 * Posts blocks to the application's main-loop poster. The process-wide registration is guarded by
 * a mutex and copied into each queue when the queue is created, so a later setPoster() call does
 * not change queues that already exist.
 */
#include "tern/async/MainRunQueue.h"

#include <mutex>

#include "tern/Assert.h"

namespace Tern::Async {
namespace {

std::mutex registrationMutex;
std::shared_ptr<MainRunQueue::Poster> registeredPoster;

std::shared_ptr<MainRunQueue::Poster> currentPoster() {
    std::lock_guard lock(registrationMutex);
    return registeredPoster;
}

}  // namespace

void MainRunQueue::setPoster(std::shared_ptr<Poster> poster) {
    std::lock_guard lock(registrationMutex);
    registeredPoster = std::move(poster);
}

MainRunQueue::MainRunQueue() : poster_(currentPoster()) {
    TERN_ASSERT(poster_ && "The application must register its main-queue poster first",
                "Async/MainRunQueue");
}

void MainRunQueue::runAsync(Block block) {
    // Exceptions from the block are reported under the main queue's name instead of reaching the
    // main loop.
    poster_->post([block = std::move(block)] { runReportingExceptions(block, mainQueueName); });
}

void MainRunQueue::runSync(Block block) {
    // On the main thread, posting and then waiting would deadlock, so the block runs here.
    if (isCurrent()) {
        block();
        return;
    }
    postAndWait(block, [this](Block wrapped) { poster_->post(std::move(wrapped)); });
}

bool MainRunQueue::isCurrent() const {
    return poster_->isMainThread();
}

}  // namespace Tern::Async
