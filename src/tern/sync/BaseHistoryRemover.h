// BaseHistoryRemover: drops base-history changes that no data change needs any more. A data
// change derives its full clock from the nearest base-history change of its creator below it, so
// a base-history change serves only while a data change of its creator follows it before the next
// base-history change, or while it is its creator's newest change.
//
// Holds a reference to the change log, which must outlive it. Failures are thrown as Tern::Error.
#pragma once

#include <cstdint>
#include <string>

#include "tern/sync/ChangeLog.h"

namespace Tern::Sync {

class BaseHistoryRemover {
  public:
    explicit BaseHistoryRemover(ChangeLog& changeLog);

    // After the base-history change (creatorID, count) was added: the base-history change right
    // before it, if any, serves nothing and goes.
    void removeBHVoidedByAddedBH(const std::string& creatorID, std::uint64_t count);
    // After the data change (creatorID, count) was removed: when it was the only change between
    // two base-history changes, the earlier of them goes.
    void removeBHVoidedByRemovedNonBH(const std::string& creatorID, std::uint64_t count);

  private:
    ChangeLog& changeLog_;
};

}  // namespace Tern::Sync
