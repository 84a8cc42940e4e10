// UpdateMerger: what a receiving site does with one update handed over by a send task. Against the
// receiver's version of the same data item (the internal update, found by global data ID) the
// external update is added (no internal one), overrides it (its clock is after), is ignored (its
// clock is before) or goes to the ConflictResolver (concurrent or equal). On the local site the
// application's objects follow through UserData.
//
// Trace lines: "\tMerge <update>\n", "\t\tvs. <update or (none)> " and then "-> ADD\n",
// "-> OVERRIDE\n", "-> IGNORE\n" or "-> CONFLICT: " with "Pick old\n" or "Pick new\n".
// Errors go to the handler; a user-data failure leaves the log unchanged, so the update is offered
// again by the next send. Does not own the user data (none on remote sites), updater, clock or
// log, which must outlive it. One merge at a time per merger; one thread. Completions arriving
// after the merger was destroyed are dropped.
#pragma once

#include <memory>
#include <string>

#include "tern/async/Completion.h"
#include "tern/sync/Clock.h"
#include "tern/sync/ConflictResolver.h"
#include "tern/sync/Trace.h"
#include "tern/sync/UpdateLog.h"
#include "tern/sync/Updater.h"
#include "tern/sync/UserData.h"

namespace Tern::Sync {

class UpdateMerger {
  public:
    using UpdatePtr = std::shared_ptr<Update>;

    UpdateMerger(UserData* userData, Updater& updater, Clock& clock, UpdateLog& log,
                 Trace trace = printTrace);
    virtual ~UpdateMerger();
    UpdateMerger(const UpdateMerger&) = delete;
    UpdateMerger& operator=(const UpdateMerger&) = delete;

    virtual void mergeExternalUpdate(std::unique_ptr<Update> update, Async::Completion handler);

  protected:
    virtual void mergeDataUpdate(UpdatePtr external, Async::Completion handler);
    virtual void retrieveInternalDataUpdate(const std::string& globalDataID,
                                            UpdateLog::UpdateHandler handler);
    virtual void takeExternalUpdate(UpdatePtr external, UpdatePtr internal,
                                    Async::Completion handler);
    virtual void resolveConflictingUpdates(UpdatePtr external, UpdatePtr internal,
                                           Async::Completion handler);
    virtual void writeUpdate(UpdatePtr update, Async::Completion handler);
    virtual void overwriteDataUpdate(UpdatePtr oldUpdate, UpdatePtr newUpdate,
                                     Async::Completion handler);

    UserData* userData_;
    Updater& updater_;
    Clock& clock_;
    UpdateLog& log_;
    Trace trace_;
    ConflictResolver resolver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  private:
    void pick(UpdatePtr external, UpdatePtr internal, Async::Completion handler);
};

}  // namespace Tern::Sync
