// StampSetAsideTask: the first step of a sync's sends from the local site: each object whose
// update was skipped because it could not be serialized (see SetAsideUpdates) gets a new local
// version, so that receivers, whose clocks have moved past the skipped one, take it once it
// serializes. An object deleted since has no live update to stamp and is left alone. Failures are
// traced, never fatal: the sends that follow must run. One thread.
#pragma once

#include "tern/async/Task.h"
#include "tern/sync/SiteImp.h"

namespace Tern::Sync {

class StampSetAsideTask : public Async::Task {
  public:
    explicit StampSetAsideTask(SiteImp& localSite);

  protected:
    void work(Async::Completion completion) override;

  private:
    SiteImp& site_;
};

}  // namespace Tern::Sync
