/*
 * Before the inherited comparison runs, fills in the clocks of candidate fronts whose vector clock
 * is still empty. It derives them one after another through Async::whilst and the receiver's
 * BHClock. The front list and the loop position sit in shared pointers because the test, body and
 * completion run from callbacks. Each callback returns silently once alive_ shows the fetcher
 * gone. An error reaching the completion goes to the handler with false; otherwise control passes
 * to UpdateFetcher::findNextUpdateFromCandidates.
 */
#include "tern/sync/BHUpdateFetcher.h"

#include <vector>

#include "tern/async/Whilst.h"

namespace Tern::Sync {

BHUpdateFetcher::BHUpdateFetcher(UpdateLog& senderLog, Clock& senderClock, BHClock& receiverClock)
    : UpdateFetcher(senderLog, senderClock, receiverClock), receiverBHClock_(receiverClock) {}

void BHUpdateFetcher::findNextUpdateFromCandidates(CandidateLists& lists,
                                                   Async::CompletionHandler<bool> handler) {
    auto fronts = std::make_shared<std::vector<Update*>>();
    for (auto& [creatorID, list] : lists) {
        // Only an empty clock marks a front as a data update stored with its creator time alone.
        if (!list.empty() && list.front()->vectorClock().empty()) {
            fronts->push_back(list.front().get());
        }
    }
    auto position = std::make_shared<std::size_t>(0);
    Async::whilst(
        Async::SyncTest([fronts, position] { return *position < fronts->size(); }),
        [this, alive = alive_, fronts, position](Async::Completion next) {
            // The position advances before the asynchronous call, so the test sees the next index
            // when the loop resumes.
            Update* front = (*fronts)[(*position)++];
            receiverBHClock_.creatorTimeToVectorClock(
                front->creatorTime().siteID(), front->creatorTime().count(),
                [alive, front, next = std::move(next)](ErrorPtr error, VectorClock clock) {
                    if (!*alive) {
                        return;
                    }
                    if (!error) {
                        // On error the front keeps its empty clock.
                        front->setVectorClock(std::move(clock));
                    }
                    next(std::move(error));
                });
        },
        [this, alive = alive_, &lists, handler = std::move(handler)](ErrorPtr error) {
            if (!*alive) {
                return;
            }
            if (error) {
                handler(std::move(error), false);
                return;
            }
            UpdateFetcher::findNextUpdateFromCandidates(lists, handler);
        });
}

}  // namespace Tern::Sync
