/*
 * Hands out the sender's updates that the receiver lacks, one at a time, through the inherited
 * fetchEachUpdate loop, after reading the receiver's clock once into fetchedClock_.
 * fetchNextUpdate serves from the per-creator candidate lists while candidatesReady_ holds, and
 * otherwise first refills them by prefetch passes. Each pass reads the sender's clock, picks the
 * creators that are ahead of fetchedClock_ and have no candidates, and reads one batch from each,
 * raising fetchedClock_ as updates arrive. findNextUpdateFromCandidates then moves a minimal front
 * into next_, and nextUpdate hands it over. Callbacks hold a copy of alive_, so a completion that
 * arrives after destruction returns without touching members.
 */
#include "tern/sync/UpdateFetcher.h"

#include <algorithm>
#include <vector>

#include "tern/Assert.h"
#include "tern/async/Whilst.h"

namespace Tern::Sync {

UpdateFetcher::UpdateFetcher(UpdateLog& senderLog, Clock& senderClock, Clock& receiverClock)
    : receiverClock_(receiverClock), senderLog_(senderLog), senderClock_(senderClock) {}

// Every callback holds its own copy of alive_, so clearing the flag here makes any later
// completion return before it touches this object.
UpdateFetcher::~UpdateFetcher() {
    *alive_ = false;
}

void UpdateFetcher::fetchEachUpdate(OnUpdate onUpdate, Async::Completion handler) {
    // fetchedClock_ must hold the receiver's clock before the base loop calls fetchNextUpdate,
    // because every prefetch compares against it and raises it.
    receiverClock_.vectorClock(
        [this, alive = alive_, onUpdate = std::move(onUpdate), handler = std::move(handler)](
            ErrorPtr error, VectorClock clock) mutable {
            if (!*alive) {
                return;
            }
            if (error) {
                handler(std::move(error));
                return;
            }
            fetchedClock_ = std::move(clock);
            UpdateQuery::fetchEachUpdate(std::move(onUpdate), std::move(handler));
        });
}

void UpdateFetcher::fetchNextUpdate(Async::CompletionHandler<bool> handler) {
    // candidatesReady_ is cleared as soon as a list empties. That creator's later updates are not
    // read yet and could precede the other fronts, so the lists are refilled before another pick.
    if (candidatesReady_) {
        findNextUpdateFromCandidates(candidates_, std::move(handler));
        return;
    }
    prefetchCandidatesForNextUpdates(
        [this, alive = alive_, handler = std::move(handler)](ErrorPtr error) {
            if (!*alive) {
                return;
            }
            if (error) {
                handler(std::move(error), false);
            } else if (candidates_.empty()) {
                handler(nullptr, false);
            } else {
                findNextUpdateFromCandidates(candidates_, handler);
            }
        });
}

std::unique_ptr<Update> UpdateFetcher::nextUpdate() {
    return std::move(next_);
}

void UpdateFetcher::prefetchCandidatesForNextUpdates(Async::Completion handler) {
    // Passes repeat until one adds nothing, so that creators named only by a clock read during
    // the pass are read too.
    auto more = std::make_shared<bool>(true);
    Async::whilst(
        Async::SyncTest([more] { return *more; }),
        [this, alive = alive_, more](Async::Completion next) {
            // This flag is reset for each pass and set by prefetchCandidatesCreatedBySite for each
            // stored update. The pass's completion reads it to decide whether another pass runs.
            prefetchedInPass_ = false;
            forEachEmptyCandidateList(
                [this](ErrorPtr, const std::string& creatorID, Async::Completion nextList) {
                    prefetchCandidatesCreatedBySite(creatorID, std::move(nextList));
                },
                [this, alive, more, next = std::move(next)](ErrorPtr error) {
                    if (!*alive) {
                        return;
                    }
                    *more = prefetchedInPass_;
                    next(std::move(error));
                });
        },
        [this, alive = alive_, handler = std::move(handler)](ErrorPtr error) {
            if (!*alive) {
                return;
            }
            if (!error) {
                // This is set only on success, so a failed refill is attempted again by the next
                // fetchNextUpdate.
                candidatesReady_ = true;
            }
            handler(std::move(error));
        });
}

void UpdateFetcher::forEachEmptyCandidateList(OnEmptyList onEmpty, Async::Completion handler) {
    senderClock_.vectorClock([this, alive = alive_, onEmpty = std::move(onEmpty),
                              handler = std::move(handler)](ErrorPtr error,
                                                            VectorClock senderClock) mutable {
        if (!*alive) {
            return;
        }
        if (error) {
            handler(std::move(error));
            return;
        }
        // This clock is saved for the short-batch rule in prefetchCandidatesCreatedBySite, which
        // must compare against the clock that this same pass saw.
        senderClockCopy_ = senderClock;
        auto qualifying = std::make_shared<std::vector<std::string>>();
        for (const auto& [creatorID, counter] : senderClock) {
            // Example: sender {A:5, B:2}, fetched {A:3, B:2}, with no list for A, gives [A]. B is
            // not ahead, and a creator that still has a list is skipped.
            if (fetchedClock_.counter(creatorID) < counter && candidates_.count(creatorID) == 0) {
                qualifying->push_back(creatorID);
            }
        }
        // The creator list is fixed before any callback runs, so lists filled during the walk do
        // not change which creators it visits. The shared pointers keep the list and the index
        // alive across asynchronous steps.
        auto position = std::make_shared<std::size_t>(0);
        Async::whilst(
            Async::SyncTest([qualifying, position] { return *position < qualifying->size(); }),
            [qualifying, position, onEmpty](Async::Completion next) {
                // The index advances before onEmpty runs, so a step that completes synchronously
                // already sees the next position.
                onEmpty(nullptr, (*qualifying)[(*position)++], std::move(next));
            },
            std::move(handler));
    });
}

void UpdateFetcher::prefetchCandidatesCreatedBySite(const std::string& creatorID,
                                                    Async::Completion handler) {
    try {
        // Each batch starts at this creator's counter in fetchedClock_, right after its last
        // prefetched update.
        batchQuery_ =
            senderLog_.updatesBySiteSince(creatorID, fetchedClock_.counter(creatorID), batchSize);
    } catch (const Error& error) {
        // The log reports this failure by throwing; it is passed on as a handler error, so the
        // caller has a single completion path.
        handler(makeError(error.message(), error.code()));
        return;
    }
    auto received = std::make_shared<std::uint64_t>(0);
    batchQuery_->fetchEachUpdate(
        [this, creatorID, received](ErrorPtr error, std::unique_ptr<Update> update,
                                    Async::Completion next) {
            if (error) {
                next(std::move(error));
                return;
            }
            const std::uint64_t fetched = fetchedClock_.counter(creatorID);
            // fetchedClock_ was just raised by the previous update of the batch, so counts must
            // strictly rise: 4 then 6 passes, while 6 then 6 fails.
            if (update->creatorTime().siteID() != creatorID ||
                update->creatorTime().count() <= fetched) {
                next(makeError("Prefetched update " + update->description() +
                               " has an unexpected creator ID (which is supposed to be '" +
                               creatorID +
                               "') or a less-than-expected creator count than what's prefetched "
                               "so far in " +
                               fetchedClock_.description()));
                return;
            }
            // Raising the counter here makes the next batch, and the creator filter in
            // forEachEmptyCandidateList, start after this update.
            fetchedClock_.set(creatorID, update->creatorTime().count());
            candidates_[creatorID].push_back(std::move(update));
            prefetchedInPass_ = true;
            ++*received;
            next(nullptr);
        },
        [this, alive = alive_, creatorID, received, handler = std::move(handler)](ErrorPtr error) {
            if (!*alive) {
                return;
            }
            // A short batch means the sender holds nothing more of this creator up to the clock
            // it had when this pass began (its rows and clock are written together): the counts
            // in between belong to versions it replaced. Reading them again would find nothing.
            if (!error && *received < batchSize) {
                // Example: batchSize 2, one update received that raised the counter to 7, and the
                // sender's clock at the pass start said 9. The counter becomes 9, so counts 8 and
                // 9 are not asked for again.
                const std::uint64_t known = senderClockCopy_.counter(creatorID);
                if (known > fetchedClock_.counter(creatorID)) {
                    fetchedClock_.set(creatorID, known);
                }
            }
            handler(std::move(error));
        });
}

void UpdateFetcher::findNextUpdateFromCandidates(CandidateLists& lists,
                                                 Async::CompletionHandler<bool> handler) {
    // A minimal front: one that no other front happened before. Replacing the candidate by any
    // front before it, in creator-ID order, ends on one (the order is transitive), and keeps the
    // lowest creator ID among concurrent fronts.
    CandidateLists::iterator earliest = lists.end();
    for (auto list = lists.begin(); list != lists.end(); ++list) {
        // A list is erased as soon as it empties, so each list seen here has a front.
        TERN_ASSERT(!list->second.empty(), "Sync/UpdateFetcher/UpdateFetcher");
        if (earliest == lists.end() ||
            happenedBefore(*list->second.front(), *earliest->second.front())) {
            earliest = list;
        }
    }
    // This is reached only when lists is empty.
    if (earliest == lists.end()) {
        handler(nullptr, false);
        return;
    }
    // next_ holds the update until nextUpdate moves it out.
    next_ = std::move(earliest->second.front());
    earliest->second.pop_front();
    if (earliest->second.empty()) {
        lists.erase(earliest);
        // The emptied creator may have later updates in the sender's log, so the next
        // fetchNextUpdate runs a refill before it picks.
        candidatesReady_ = false;
    }
    handler(nullptr, true);
}

}  // namespace Tern::Sync
