// ChangeSequencer: reads the changes of a change log that a start clock does not cover, each after
// every change it depends on. One query per creator walks that creator's changes in count order;
// each step hands out a head whose clock no other head precedes (found by a scan of the heads:
// the causal order is partial and never serves as a sort order).
//
// A data change stored without a clock gets its full clock derived from the base history of the
// engine's own log (through the time manager) when it is read, so the base-history changes of a
// creator must be integrated before its later data changes are read; handing them out in count
// order per creator ensures that.
//
// Lives for one pass. The log and the time manager must outlive it; the log must not be written
// in ways that remove unread rows while it runs. Memory grows with the number of creators only.
// Failures are thrown as Tern::Error.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tern/sync/Change.h"
#include "tern/sync/ChangeLog.h"
#include "tern/sync/ChangeQuery.h"
#include "tern/sync/TimeManager.h"
#include "tern/sync/VectorClock.h"

namespace Tern::Sync {

class ChangeSequencer {
  public:
    // Reads each creator's changes from start[creator] on (inclusive) or after it. Creators that
    // `start` lacks are added to it with count 0.
    ChangeSequencer(ChangeLog& log, TimeManager& timeManager, VectorClock& start, bool inclusive);

    // The next change, with its full clock, or none when every creator is exhausted.
    std::optional<Change> nextChange();

  private:
    struct Cursor {
        std::unique_ptr<ChangeQuery> query;
        std::optional<Change> head;
    };

    // Fetches the cursor's head if it holds none; false when its creator is exhausted.
    bool fillHead(Cursor& cursor);

    TimeManager& timeManager_;
    std::map<std::string, Cursor> cursors_;
};

}  // namespace Tern::Sync
