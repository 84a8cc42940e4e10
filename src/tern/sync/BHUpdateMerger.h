// BHUpdateMerger: the merger of the base-history scheme, which every site uses. Internal data
// updates get their full clocks from the receiver's base history before they are compared; a
// base-history update is added without comparison; an update of a type this version does not know
// (another machine may run a newer one) is skipped with a trace line, and the clock is made to
// cover it so that the send goes on and it is not offered again. Same contracts as UpdateMerger;
// the clock must be a BHClock.
#pragma once

#include "tern/sync/BHClock.h"
#include "tern/sync/UpdateMerger.h"

namespace Tern::Sync {

class BHUpdateMerger : public UpdateMerger {
  public:
    BHUpdateMerger(UserData* userData, Updater& updater, BHClock& clock, UpdateLog& log,
                   Trace trace = printTrace);

    void mergeExternalUpdate(std::unique_ptr<Update> update, Async::Completion handler) override;

  protected:
    void retrieveInternalDataUpdate(const std::string& globalDataID,
                                    UpdateLog::UpdateHandler handler) override;

  private:
    BHClock& bhClock_;
};

}  // namespace Tern::Sync
