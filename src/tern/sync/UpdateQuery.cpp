/*
 * Runs the default fetchEachUpdate: an asynchronous test calls fetchNextUpdate, and while it
 * reports true, the body takes nextUpdate and gives it to onUpdate with next as the loop's
 * continuation.
 */
#include "tern/sync/UpdateQuery.h"

#include "tern/Assert.h"
#include "tern/async/Whilst.h"

namespace Tern::Sync {

void UpdateQuery::fetchEachUpdate(OnUpdate onUpdate, Async::Completion handler) {
    Async::whilst(
        Async::AsyncTest([this](Async::TestCallback more) { fetchNextUpdate(std::move(more)); }),
        [this, onUpdate = std::move(onUpdate)](Async::Completion next) {
            std::unique_ptr<Update> update = nextUpdate();
            TERN_ASSERT(update && "Fetched update lost unexpectedly!",
                        "Sync/UpdateLog/UpdateQuery");
            onUpdate(nullptr, std::move(update), std::move(next));
        },
        std::move(handler));
}

}  // namespace Tern::Sync
