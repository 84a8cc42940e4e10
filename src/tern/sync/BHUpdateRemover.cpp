/*
 * Applies the voiding rule through the Store's nearest-before and nearest-after lookups within one
 * creator's updates, removing at most one base-history update per call.
 */
#include "tern/sync/BHUpdateRemover.h"

namespace Tern::Sync {

namespace {

bool isBH(const std::unique_ptr<Update>& update) {
    return update && update->type() == Update::BHUpdate;
}

}  // namespace

void BHUpdateRemover::removeBHVoidedByRemovedNonBH(const std::string& creatorID,
                                                   std::uint64_t count) {
    const auto previous = store_.nearestUpdateBefore(creatorID, count);
    // For example, with BH (S,3), data (S,5) removed and BH (S,8), (S,3) goes; without (S,8) it
    // stays.
    if (!isBH(previous)) {
        return;
    }
    if (isBH(store_.nearestUpdateAfter(creatorID, count))) {
        store_.removeBHUpdate(previous->creatorTime().siteID(), previous->creatorTime().count());
    }
}

void BHUpdateRemover::removeBHVoidedByAddedBH(const std::string& creatorID, std::uint64_t count) {
    const auto previous = store_.nearestUpdateBefore(creatorID, count);
    if (isBH(previous)) {
        store_.removeBHUpdate(previous->creatorTime().siteID(), previous->creatorTime().count());
    }
}

}  // namespace Tern::Sync
