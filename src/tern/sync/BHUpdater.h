// BHUpdater: the updater of the base-history scheme, which every site uses. A data update is
// logged with its creator time only; a base-history update (BHUpdate) carries the full clock the
// site had when it was stamped. Before a new local data update is stamped,
// mayCreateBHForNewTimestamp checks whether its full clock could be derived from the logged base
// history; when the site has meanwhile learned of other sites' updates, it first logs a BHUpdate
// with the current clock. Voided base-history updates are removed by the log's write
// (BHUpdateRemover). Same ownership and thread rules as Updater; the clock must be a BHClock.
#pragma once

#include "tern/sync/BHClock.h"
#include "tern/sync/Updater.h"

namespace Tern::Sync {

class BHUpdater : public Updater {
  public:
    BHUpdater(BHClock& clock, UpdateLog& log, bool keepsSerializedData,
              PhysicalTime now = systemPhysicalTime);

    void stampUpdate(Update& update, const std::string& creatorID, std::uint64_t creatorCount,
                     const VectorClock& clock, std::uint64_t physicalTime) override;
    ErrorPtr cleanseUpdateBeforeInsertion(Update& update) override;
    virtual void mayCreateBHForNewTimestamp(Async::Completion handler);

  protected:
    void stampNow(UpdatePtr update, Async::Completion handler) override;

  private:
    void mayCreateBHNow(Async::Completion handler);

    BHClock& bhClock_;
};

}  // namespace Tern::Sync
