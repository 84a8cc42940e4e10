// SyncTask: one sync of the local site with its remote sites. It receives from each remote site
// in turn, then sends to all of them side by side. A failing remote site does not hold up the
// others: every send runs, and the task then reports the errors of all that failed as one error
// (the first failure's code, every message in order, joined by "; "), or success.
// Does not own the sites, which must outlive it. One thread.
#pragma once

#include <memory>
#include <vector>

#include "tern/async/TaskQueue.h"
#include "tern/sync/Site.h"

namespace Tern::Sync {

class SyncTask : public Async::TaskQueue {
  public:
    SyncTask(Site& localSite, const std::vector<Site*>& remoteSites, Async::Completion completion);

  private:
    struct SendErrors;

    SyncTask(Site& localSite, const std::vector<Site*>& remoteSites, Async::Completion completion,
             std::shared_ptr<SendErrors> errors);
};

}  // namespace Tern::Sync
