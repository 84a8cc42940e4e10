// SendTask: one pass of sending every update the receiving site lacks from the sending site:
// the receiver's fetcher walks the sender's log in causal order and the receiver's merger takes
// each update. Payloads of the local site, whose log does not keep them, are serialized as they
// are sent; local data IDs never leave their site. The task prints "<sender> -> <receiver>\n".
// The first error ends the pass; what was merged before it stays merged. A local object that fails
// to serialize again is skipped instead, so that it does not hold back the site's later updates
// (see SetAsideUpdates).
// Does not own the sites' SiteImps, which must outlive the task. One thread.
#pragma once

#include <memory>

#include "tern/async/Task.h"
#include "tern/sync/SiteImp.h"
#include "tern/sync/UpdateFetcher.h"

namespace Tern::Sync {

class SendTask : public Async::Task {
  public:
    SendTask(SiteImp& sender, SiteImp& receiver, Async::Completion completion = nullptr);
    ~SendTask() override;

    // The update as it leaves the sender: without local data ID, with its payload when the sender
    // is the local site. None when the update is skipped (its object is set aside, see
    // SetAsideUpdates).
    virtual void prepareUpdateBeforeMerging(
        std::unique_ptr<Update> update, Async::CompletionHandler<std::unique_ptr<Update>> handler);

  protected:
    void work(Async::Completion completion) override;

  private:
    SiteImp& sender_;
    SiteImp& receiver_;
    std::unique_ptr<UpdateFetcher> fetcher_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Tern::Sync
