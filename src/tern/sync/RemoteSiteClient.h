// RemoteSiteClient: the change-log engine's view of one remote site (a record store in the
// cloud, or a simulated one in tests). It downloads the site's new changes into its download log,
// a change log whose clock stands for what the remote site holds, and uploads batches of local
// changes.
//
// Contracts: completions are called exactly once, on any thread, synchronously or later; the
// engine posts to its own queue before touching its state. An error's code says what kind of
// failure it was (Tern::Error::Network, NotAuthorized, ...). The download log is owned by the
// client and lives as long as it; the engine uses it only from its own thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tern/async/Completion.h"
#include "tern/sync/Change.h"
#include "tern/sync/ChangeLog.h"
#include "tern/sync/VectorClock.h"

namespace Tern::Sync {

class RemoteSiteClient {
  public:
    explicit RemoteSiteClient(std::string name) : name_(std::move(name)) {}
    virtual ~RemoteSiteClient() = default;
    RemoteSiteClient(const RemoteSiteClient&) = delete;
    RemoteSiteClient& operator=(const RemoteSiteClient&) = delete;

    // Shown in log lines and messages.
    const std::string& name() const { return name_; }

    // Fetches every change that is new on the remote site into the download log, and stores the
    // remote site's clock there.
    virtual void downloadAllNewChanges(Async::Completion completion) = 0;
    virtual ChangeLog& downloadLog() = 0;
    // The largest batch uploadChanges() accepts; 0 means no limit.
    virtual std::size_t maxChangesPerUpload() const = 0;
    // Stores the batch on the remote site, together with `remoteClock`, what the site holds once
    // the batch is stored. The batch is stored whole or not at all.
    virtual void uploadChanges(std::vector<Change> changes, VectorClock remoteClock,
                               Async::Completion completion) = 0;

  private:
    std::string name_;
};

}  // namespace Tern::Sync
