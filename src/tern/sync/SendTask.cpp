/*
 * work makes a fetcher from the receiver over the sender's log and clock; each fetched update goes
 * through prepareUpdateBeforeMerging and then to the receiver's merger, whose completion `next`
 * asks for the following update. The shared alive_ flag, cleared in the destructor, lets callbacks
 * that arrive after the task is gone return without touching its members.
 */
#include "tern/sync/SendTask.h"

namespace Tern::Sync {

SendTask::SendTask(SiteImp& sender, SiteImp& receiver, Async::Completion completion)
    : Task(std::move(completion)), sender_(sender), receiver_(receiver) {}

// Callbacks hold their own copy of alive_, so they can still read this flag after the task is
// freed.
SendTask::~SendTask() {
    *alive_ = false;
}

void SendTask::work(Async::Completion completion) {
    receiver_.trace()(sender_.siteInfo().siteID() + " -> " + receiver_.siteInfo().siteID() + "\n");
    fetcher_ = receiver_.newUpdateFetcher(sender_.updateLog(), sender_.clock());
    fetcher_->fetchEachUpdate(
        [this, alive = alive_](ErrorPtr error, std::unique_ptr<Update> update,
                               Async::Completion next) {
            // A fetch error goes straight to next and nothing is merged for it.
            if (error) {
                next(std::move(error));
                return;
            }
            prepareUpdateBeforeMerging(
                std::move(update), [this, alive, next = std::move(next)](
                                       ErrorPtr prepareError, std::unique_ptr<Update> prepared) {
                    if (!*alive) {
                        return;
                    }
                    if (prepareError) {
                        next(std::move(prepareError));
                        return;
                    }
                    // A null update with no error means the object was set aside; next(nullptr)
                    // moves on to the following update without merging anything.
                    if (!prepared) {
                        next(nullptr);
                        return;
                    }
                    receiver_.merger().mergeExternalUpdate(std::move(prepared), next);
                });
        },
        std::move(completion));
}

void SendTask::prepareUpdateBeforeMerging(
    std::unique_ptr<Update> update, Async::CompletionHandler<std::unique_ptr<Update>> handler) {
    UserData* userData = sender_.userData();
    // With no user data there is nothing to serialize, and base-history updates and tombstones are
    // passed on as they are; only the local data ID is cleared.
    if (!userData || update->type() != Update::DataUpdate || update->isTombstone()) {
        update->setLocalDataID({});
        handler(nullptr, std::move(update));
        return;
    }
    const std::string localDataID = update->localDataID();
    // Holding the update in a shared_ptr lets the copyable serialize callback still move it out at
    // the end.
    auto shared = std::make_shared<std::unique_ptr<Update>>(std::move(update));
    userData->serializeUserData(localDataID, [this, alive = alive_, localDataID, shared,
                                              handler = std::move(handler)](
                                                 ErrorPtr error, UserData::Payload payload) {
        if (!*alive) {
            return;
        }
        if (!error && (!payload || payload->length() == 0)) {
            // Sent without payload and without local data ID, a live item would arrive as a
            // deletion.
            error =
                makeError("No payload was serialized for live update " + (*shared)->description());
        }
        if (error) {
            // An object's first failure returns the error and ends the pass; from the second
            // failure on, the failure is traced and a null update skips the object.
            if (!sender_.setAsideUpdates().didFailToSerialize(localDataID)) {
                handler(std::move(error), nullptr);
                return;
            }
            receiver_.trace()("SET ASIDE: " + (*shared)->description() + ": " + error->message() +
                              "\n");
            handler(nullptr, nullptr);
            return;
        }
        // A success forgets the object's failures, so a later failure counts as a first one again.
        sender_.setAsideUpdates().didSerialize(localDataID);
        (*shared)->setSerializedData(std::move(payload));
        (*shared)->setLocalDataID({});
        handler(nullptr, std::move(*shared));
    });
}

}  // namespace Tern::Sync
