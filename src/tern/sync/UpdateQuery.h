// UpdateQuery: an asynchronous iterator over updates that an update log hands out for a ranged
// read, and the interface of the update fetcher that walks another site's log in causal order.
//
// fetchEachUpdate delivers each update to onUpdate with a `next` callback; calling next without an
// error asks for the following update, calling it with an error ends the iteration with that error.
// The handler is called exactly once, after the last update or at the first error. The default
// fetchEachUpdate loops over fetchNextUpdate and nextUpdate in constant stack, whether the steps
// complete synchronously or later.
// Ownership: the query belongs to whoever asked for it; it must not outlive the log it reads.
// Threads: one thread, like the log.
#pragma once

#include <functional>
#include <memory>

#include "tern/async/Completion.h"
#include "tern/sync/Update.h"

namespace Tern::Sync {

class UpdateQuery {
  public:
    using OnUpdate =
        std::function<void(ErrorPtr error, std::unique_ptr<Update> update, Async::Completion next)>;

    virtual ~UpdateQuery() = default;

    virtual void fetchEachUpdate(OnUpdate onUpdate, Async::Completion handler);
    // Makes the next update available when there is one.
    virtual void fetchNextUpdate(Async::CompletionHandler<bool> handler) = 0;
    // Hands over the update that the last successful fetchNextUpdate made available.
    virtual std::unique_ptr<Update> nextUpdate() = 0;
};

}  // namespace Tern::Sync
