// LocalChangeManager: records changes in the engine's change log under the base-history scheme.
// A data change is stored without a clock; its full clock is derived from the nearest
// base-history change of its creator, so before a local data change is stamped a new
// base-history change is written whenever that derivation would no longer give the site's clock.
//
// Every operation that writes runs in one transaction of the log: a change's row, the clock that
// covers it and the removal of base-history changes it voids are stored together or not at all,
// and a replacement never leaves an item without its record.
//
// Holds references to the time manager and the change log, which must outlive it. Failures are
// thrown as Tern::Error. Not thread-safe.
#pragma once

#include "tern/sync/BaseHistoryRemover.h"
#include "tern/sync/Change.h"
#include "tern/sync/ChangeLog.h"
#include "tern/sync/TimeManager.h"

namespace Tern::Sync {

class LocalChangeManager {
  public:
    // With `keepsSerializedData` false, data changes are stored without their payload.
    LocalChangeManager(TimeManager& timeManager, ChangeLog& changeLog, bool keepsSerializedData);
    virtual ~LocalChangeManager() = default;

    // Gives a new local change its creator time, physical time and, for a base-history change,
    // its clock; may first add a base-history change. Does not store `change`.
    void timestampNewLocalChange(Change& change);
    // Stores `change` and advances the log's clock by its effective clock.
    void addChange(Change change);
    // Both must be data changes.
    void replaceDataChange(const Change& oldChange, Change newChange);
    // Removes a data change and any base-history change that it alone kept.
    virtual void eraseDataChange(const Change& change);

  private:
    TimeManager& timeManager_;
    ChangeLog& changeLog_;
    bool keepsSerializedData_;
    BaseHistoryRemover remover_;
};

}  // namespace Tern::Sync
