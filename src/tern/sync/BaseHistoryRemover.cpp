/*
 * Deletes a creator's base-history changes from the change log once no data change of that creator
 * lies between them and its next base-history change.
 */
#include "tern/sync/BaseHistoryRemover.h"

namespace Tern::Sync {

BaseHistoryRemover::BaseHistoryRemover(ChangeLog& changeLog) : changeLog_(changeLog) {}

void BaseHistoryRemover::removeBHVoidedByAddedBH(const std::string& creatorID,
                                                 std::uint64_t count) {
    // E.g. BH at 3, then a new BH at 4: the change below 4 is BH 3, so it goes; a data change at 3
    // keeps everything.
    const auto previous = changeLog_.nearestChangeBefore(creatorID, count);
    if (previous && previous->type() == Change::BaseHistoryChange) {
        changeLog_.removeBHChange(creatorID, previous->creatorTime().count());
    }
}

void BaseHistoryRemover::removeBHVoidedByRemovedNonBH(const std::string& creatorID,
                                                      std::uint64_t count) {
    const auto previous = changeLog_.nearestChangeBefore(creatorID, count);
    if (!previous || previous->type() != Change::BaseHistoryChange) {
        return;
    }
    // With no later change, the earlier BH is the creator's newest and stays.
    const auto next = changeLog_.nearestChangeAfter(creatorID, count);
    if (next && next->type() == Change::BaseHistoryChange) {
        changeLog_.removeBHChange(creatorID, previous->creatorTime().count());
    }
}

}  // namespace Tern::Sync
