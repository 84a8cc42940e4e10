// Updater: the write path of a site's update log. It stamps the site's own new updates (creator
// time, vector clock, physical time) and writes any update, local or merged from another site,
// into the log together with the clock that covers it (UpdateLog::write, one atomic step).
//
// The writing operations (add, replace, eliminate and the timestamp-and-write ones) run through
// one SerialWriteQueue: a stamp reads the clock without reserving the count, so a second stamp
// before the first update was written would reuse the count; the queue makes that impossible
// whether the log completes synchronously or later.
//
// keepsSerializedData is false for the local site, whose payloads live in the application's store
// and are serialized when sent, and true for remote-site logs, which must hold the payload.
// Does not own the clock or the log, which must outlive it. One thread; a completion that arrives
// after the updater was destroyed is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tern/async/Completion.h"
#include "tern/sync/Clock.h"
#include "tern/sync/PhysicalTime.h"
#include "tern/sync/SerialWriteQueue.h"
#include "tern/sync/UpdateLog.h"

namespace Tern::Sync {

class Updater {
  public:
    using UpdatePtr = std::shared_ptr<Update>;

    Updater(Clock& clock, UpdateLog& log, bool keepsSerializedData,
            PhysicalTime now = systemPhysicalTime);
    virtual ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Stamps a new local update without writing it; on error the update comes back unchanged.
    // Not serialized on its own: use the timestamp-and-write operations to record updates.
    virtual void timestampNewLocalUpdate(std::unique_ptr<Update> update,
                                         Async::CompletionHandler<std::unique_ptr<Update>> handler);
    virtual void addUpdate(std::unique_ptr<Update> update, Async::Completion handler);
    virtual void timestampAndAddNewLocalUpdate(std::unique_ptr<Update> update,
                                               Async::Completion handler);
    // Removes the logged version (by its global data ID) and writes the new one in its place,
    // provided the logged version is still `oldUpdate`.
    virtual void replaceDataUpdate(std::unique_ptr<Update> oldUpdate,
                                   std::unique_ptr<Update> newUpdate, Async::Completion handler);
    virtual void timestampAndReplaceWithNewLocalDataUpdate(std::unique_ptr<Update> oldUpdate,
                                                           std::unique_ptr<Update> newUpdate,
                                                           Async::Completion handler);
    // Keeps the logged version `kept` and makes the log's clock cover `clock` (a version that lost
    // a conflict to it), provided `kept` is still the logged version.
    virtual void keepDataUpdate(std::unique_ptr<Update> kept, const VectorClock& clock,
                                Async::Completion handler);
    virtual void stampUpdate(Update& update, const std::string& creatorID,
                             std::uint64_t creatorCount, const VectorClock& clock,
                             std::uint64_t physicalTime);
    // Readies an update for the log: a data update needs a global data ID; the payload is dropped
    // unless the log keeps payloads.
    virtual ErrorPtr cleanseUpdateBeforeInsertion(Update& update);
    virtual void eliminateDataUpdate(std::unique_ptr<Update> update, Async::Completion handler);

  protected:
    // The steps of the operations above, run inside a job of the write queue.
    virtual void stampNow(UpdatePtr update, Async::Completion handler);
    void addNow(UpdatePtr update, Async::Completion handler);
    void replaceNow(UpdatePtr oldUpdate, UpdatePtr newUpdate, Async::Completion handler);
    void serialized(SerialWriteQueue::Job job, Async::Completion handler);

    Clock& clock_;
    UpdateLog& log_;
    // Cleared on destruction; completions that arrive later check it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  private:
    void writeNow(UpdateLog::Write write, Async::Completion handler);

    bool keepsSerializedData_;
    PhysicalTime now_;
    SerialWriteQueue writes_;
};

}  // namespace Tern::Sync
