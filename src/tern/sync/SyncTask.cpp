#include "tern/sync/SyncTask.h"

#include <string>

#include "tern/async/TaskSet.h"
#include "tern/sync/SendTask.h"
#include "tern/sync/SiteImp.h"
#include "tern/sync/StampSetAsideTask.h"

namespace Tern::Sync {

// The errors of the sends of one sync, collected as they finish.
struct SyncTask::SendErrors {
    ErrorPtr combined;

    static Async::Completion collector(const std::shared_ptr<SendErrors>& errors) {
        return [errors](ErrorPtr error) {
            if (!error) {
                return;
            }
            if (!errors->combined) {
                errors->combined = std::move(error);
            } else {
                errors->combined->setMessage(errors->combined->message() + "; " + error->message());
            }
        };
    }
};

SyncTask::SyncTask(Site& localSite, const std::vector<Site*>& remoteSites,
                   Async::Completion completion)
    : SyncTask(localSite, remoteSites, std::move(completion), std::make_shared<SendErrors>()) {}

SyncTask::SyncTask(Site& localSite, const std::vector<Site*>& remoteSites,
                   Async::Completion completion, std::shared_ptr<SendErrors> errors)
    : TaskQueue([errors, completion = std::move(completion)](ErrorPtr error) {
          // Every send has a handler of its own, so the queue runs them all; an error of the
          // queue itself would only come from the framework.
          if (!error) {
              error = std::move(errors->combined);
          }
          if (completion) {
              completion(std::move(error));
          }
      }) {
    SiteImp& local = localSite.imp();
    for (Site* remote : remoteSites) {
        addTask(std::make_unique<SendTask>(remote->imp(), local, SendErrors::collector(errors)));
    }
    if (!remoteSites.empty()) {
        addTask(std::make_unique<StampSetAsideTask>(local));
        auto uploads = std::make_unique<Async::TaskSet>();
        for (Site* remote : remoteSites) {
            uploads->addTask(
                std::make_unique<SendTask>(local, remote->imp(), SendErrors::collector(errors)));
        }
        addTask(std::move(uploads));
    }
}

}  // namespace Tern::Sync
