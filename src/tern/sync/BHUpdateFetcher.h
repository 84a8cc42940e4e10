// BHUpdateFetcher: the update fetcher of the base-history scheme. Before the fronts are compared,
// each data update (stored with its creator time only) gets its full clock, derived from the
// receiver's base history: the creator's updates are sent in count order, so the base-history
// update the derivation needs has already reached the receiver. Same contracts as UpdateFetcher;
// the receiver's clock must be a BHClock.
#pragma once

#include "tern/sync/BHClock.h"
#include "tern/sync/UpdateFetcher.h"

namespace Tern::Sync {

class BHUpdateFetcher : public UpdateFetcher {
  public:
    BHUpdateFetcher(UpdateLog& senderLog, Clock& senderClock, BHClock& receiverClock);

    void findNextUpdateFromCandidates(CandidateLists& lists,
                                      Async::CompletionHandler<bool> handler) override;

  private:
    BHClock& receiverBHClock_;
};

}  // namespace Tern::Sync
