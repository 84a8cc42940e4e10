/*
 * Takes the skipped objects once at the start and walks them with Async::whilst; the shared vector
 * and index survive between asynchronous steps. Each object is refreshed through the local site's
 * update register.
 */
#include "tern/sync/StampSetAsideTask.h"

#include <memory>
#include <string>
#include <vector>

#include "tern/async/Whilst.h"

namespace Tern::Sync {

StampSetAsideTask::StampSetAsideTask(SiteImp& localSite) : site_(localSite) {}

void StampSetAsideTask::work(Async::Completion completion) {
    // Taking clears each object's mark, so it is stamped once until it is skipped again.
    auto objects = std::make_shared<std::vector<std::string>>(
        site_.setAsideUpdates().takeObjectsToStampAgain());
    auto position = std::make_shared<std::size_t>(0);
    Async::whilst(
        Async::SyncTest([objects, position] { return *position < objects->size(); }),
        [this, objects, position](Async::Completion next) {
            const std::string localDataID = (*objects)[(*position)++];
            site_.updateRegister().refreshDataUpdate(
                localDataID, false, [this, localDataID, next = std::move(next)](ErrorPtr error) {
                    if (error) {
                        site_.trace()("Can't stamp set-aside object " + localDataID +
                                      " again: " + error->message() + "\n");
                    }
                    // An error is passed on as success, so the remaining objects and the sends
                    // that follow still run.
                    next(nullptr);
                });
        },
        std::move(completion));
}

}  // namespace Tern::Sync
