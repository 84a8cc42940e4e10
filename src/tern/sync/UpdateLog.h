// UpdateLog: the updates a site of the site-based engine holds, and its vector clock (the merge of
// the clocks of everything it has integrated). The updaters, fetchers and mergers read and change a
// log through this interface without knowing where it lives (a SQLite file, a remote store).
//
// Contracts:
// - Every operation with a handler calls it exactly once, synchronously or later; callers must
//   allow both. Failures go to the handler; only updatesBySiteSince and dump throw (Tern::Error).
// - A found update is handed over owned; "none" is an empty pointer with no error.
// - write() is the one way the engine changes a log: its steps happen atomically, so that a row
//   is never stored without the clock that covers it and a replaced version is never lost. The
//   finer operations (insertUpdate, removeDataUpdate, ...) remain for tools and tests.
// - A log that several sites share (a remote store) must make mergeVectorClock and write() atomic
//   against the other writers too: a clock that is read, merged and written back unguarded loses
//   the entries of a concurrent writer.
// Threads: one log is used from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tern/async/Completion.h"
#include "tern/sync/Update.h"
#include "tern/sync/UpdateQuery.h"
#include "tern/sync/VectorClock.h"

namespace Tern::Sync {

class UpdateLog {
  public:
    using UpdateHandler = Async::CompletionHandler<std::unique_ptr<Update>>;
    using ClockHandler = Async::CompletionHandler<VectorClock>;

    // One atomic change of a log, in this order:
    // 0. when `expected` is set, the data update of its global ID must still be the version with
    //    its creator time, or nothing is written and the write fails: a merge decided on a version
    //    that another writer of a shared log has since replaced must be decided again;
    // 1. when replacedGlobalDataID is set, the data update with that global ID is removed (an
    //    error when there is none);
    // 2. when update is set, it is inserted as given. A row with the same creator time and the
    //    same content (all but the local data ID) is already the update, so inserting it again
    //    succeeds (a resend after a lost acknowledgement); different content is an error naming
    //    both;
    // 3. clock is merged into the log's clock;
    // 4. base-history updates voided by the removal or the insertion are removed (BHUpdateRemover).
    struct Expectation {
        std::string globalDataID;
        VectorClockComponent creatorTime;
    };
    struct Write {
        std::optional<Expectation> expected;
        std::string replacedGlobalDataID;
        std::unique_ptr<Update> update;
        VectorClock clock;
    };

    virtual ~UpdateLog() = default;

    // The log's clock; an empty clock when none was stored.
    virtual void vectorClock(ClockHandler handler) = 0;
    virtual void setVectorClock(VectorClock clock, Async::Completion handler) = 0;
    // Merges `clock` into the stored clock in one atomic step and hands over the result.
    virtual void mergeVectorClock(const VectorClock& clock, ClockHandler handler) = 0;
    // The updates of a creator with a count above afterCount, in count order, at most `limit` of
    // them (0: no limit). Each query has its own cursor: several may be read side by side, and
    // writes may happen between their steps.
    virtual std::unique_ptr<UpdateQuery> updatesBySiteSince(const std::string& creatorID,
                                                            std::uint64_t afterCount,
                                                            std::uint64_t limit) = 0;
    virtual void dataUpdateWithGlobalID(const std::string& globalDataID, UpdateHandler handler) = 0;
    virtual void dataUpdateWithLocalID(const std::string& localDataID, UpdateHandler handler) = 0;
    // Updates of any type by the creator: the smallest count above `count`, the largest below.
    virtual void nearestUpdateAfter(const std::string& creatorID, std::uint64_t count,
                                    UpdateHandler handler) = 0;
    virtual void nearestUpdateBefore(const std::string& creatorID, std::uint64_t count,
                                     UpdateHandler handler) = 0;
    virtual void nearestBHUpdateBefore(const std::string& creatorID, std::uint64_t count,
                                       UpdateHandler handler) = 0;
    virtual void insertUpdate(const Update& update, Async::Completion handler) = 0;
    virtual void removeDataUpdate(const std::string& globalDataID, Async::Completion handler) = 0;
    virtual void removeBHUpdate(const std::string& creatorID, std::uint64_t count,
                                Async::Completion handler) = 0;
    // Re-keys the data update of globalDataID; an empty local data ID is stored as none.
    virtual void setLocalDataID(const std::string& localDataID, const std::string& globalDataID,
                                Async::Completion handler) = 0;
    // See Write; hands over the log's clock after the merge.
    virtual void write(Write write, ClockHandler handler) = 0;
    // Every update's description followed by a space, then the clock; for diagnostics.
    virtual std::string dump() = 0;
};

}  // namespace Tern::Sync
