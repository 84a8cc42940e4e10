// UpdateFetcher: the updates of a sending site that the receiving site lacks, handed out in an
// order that respects causality: each update after every update it depends on, each creator's
// updates in count order. It reads the sender's log in batches of 2 per creator and keeps, per
// creator, a list of prefetched candidates; the next update is a minimal front of those lists,
// found by a scan (the causal order is partial, so no sorted container can hold it), preferring the
// lowest creator ID among concurrent fronts.
//
// A fetcher serves one pass of one send task; it reads both logs and writes neither. Does not own
// the logs or clocks, which must outlive it. One thread; completions that arrive after the fetcher
// was destroyed are dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tern/sync/Clock.h"
#include "tern/sync/UpdateLog.h"
#include "tern/sync/UpdateQuery.h"

namespace Tern::Sync {

class UpdateFetcher : public UpdateQuery {
  public:
    using CandidateLists = std::map<std::string, std::deque<std::unique_ptr<Update>>>;
    using OnEmptyList =
        std::function<void(ErrorPtr error, const std::string& creatorID, Async::Completion next)>;

    // The number of updates of one creator read from the sender's log at a time.
    static constexpr std::uint64_t batchSize = 2;

    UpdateFetcher(UpdateLog& senderLog, Clock& senderClock, Clock& receiverClock);
    ~UpdateFetcher() override;

    void fetchEachUpdate(OnUpdate onUpdate, Async::Completion handler) override;
    void fetchNextUpdate(Async::CompletionHandler<bool> handler) override;
    std::unique_ptr<Update> nextUpdate() override;

    virtual void findNextUpdateFromCandidates(CandidateLists& lists,
                                              Async::CompletionHandler<bool> handler);
    virtual void prefetchCandidatesForNextUpdates(Async::Completion handler);
    // Calls onEmpty for each creator of whom the sender has updates the receiver lacks and
    // of whom no candidate is prefetched.
    virtual void forEachEmptyCandidateList(OnEmptyList onEmpty, Async::Completion handler);
    virtual void prefetchCandidatesCreatedBySite(const std::string& creatorID,
                                                 Async::Completion handler);

    // The receiver's clock advanced by every update prefetched so far.
    const VectorClock& fetchedClock() const { return fetchedClock_; }

  protected:
    Clock& receiverClock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  private:
    UpdateLog& senderLog_;
    Clock& senderClock_;
    VectorClock fetchedClock_;
    VectorClock senderClockCopy_;
    CandidateLists candidates_;
    bool candidatesReady_ = false;
    bool prefetchedInPass_ = false;
    std::unique_ptr<UpdateQuery> batchQuery_;
    std::unique_ptr<Update> next_;
};

}  // namespace Tern::Sync
