// BHUpdateRemover: keeps the base-history updates of a log few. A base-history update (S, k) is the
// base from which the full clocks of S's following data updates are derived; once another
// base-history update of S follows it with no data update of S in between, nothing derives from
// it any more and it is removed.
//
// It works on the log's own storage inside the log's transaction, through the synchronous Store
// below, so that a removal and the write that voids it are atomic. Every failure is thrown as a
// Tern::Error. Does not own the store, which must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tern/sync/Update.h"

namespace Tern::Sync {

class BHUpdateRemover {
  public:
    class Store {
      public:
        virtual ~Store() = default;
        virtual std::unique_ptr<Update> nearestUpdateBefore(const std::string& creatorID,
                                                            std::uint64_t count) = 0;
        virtual std::unique_ptr<Update> nearestUpdateAfter(const std::string& creatorID,
                                                           std::uint64_t count) = 0;
        virtual void removeBHUpdate(const std::string& creatorID, std::uint64_t count) = 0;
    };

    explicit BHUpdateRemover(Store& store) : store_(store) {}

    // After the data update (creator, count) was removed: its preceding base-history update is
    // voided when a base-history update follows. One with nothing after it stays, as the base of
    // the creator's next updates.
    void removeBHVoidedByRemovedNonBH(const std::string& creatorID, std::uint64_t count);
    // After the base-history update (creator, count) was added: a base-history update right before
    // it is voided.
    void removeBHVoidedByAddedBH(const std::string& creatorID, std::uint64_t count);

  private:
    Store& store_;
};

}  // namespace Tern::Sync
