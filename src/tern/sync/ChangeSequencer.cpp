/*
 * Merges the per-creator change streams of a log into one causal order. The constructor opens one
 * query per creator. Each nextChange call fills every cursor's head, drops exhausted cursors and
 * hands out the head whose clock no other head precedes.
 */
#include "tern/sync/ChangeSequencer.h"

namespace Tern::Sync {

ChangeSequencer::ChangeSequencer(ChangeLog& log, TimeManager& timeManager, VectorClock& start,
                                 bool inclusive)
    : timeManager_(timeManager) {
    for (const std::string& creator : log.allCreatorIDs()) {
        // Indexing `start` adds a creator it lacks with count 0.
        cursors_[creator].query = log.changesBySiteSince(creator, start[creator], inclusive);
    }
}

bool ChangeSequencer::fillHead(Cursor& cursor) {
    if (cursor.head) {
        return true;
    }
    cursor.head = cursor.query->nextChange();
    if (!cursor.head) {
        return false;
    }
    // A clockless data change gets its full clock here, once, so that nextChange compares full
    // clocks.
    if (cursor.head->vectorClock().empty()) {
        cursor.head->setVectorClock(
            timeManager_.creatorTimeToVectorClock(cursor.head->creatorTime()));
    }
    return true;
}

std::optional<Change> ChangeSequencer::nextChange() {
    Cursor* candidate = nullptr;
    for (auto entry = cursors_.begin(); entry != cursors_.end();) {
        Cursor& cursor = entry->second;
        if (!fillHead(cursor)) {
            entry = cursors_.erase(entry);
            continue;
        }
        // A later head replaces the candidate only when strictly before it, so among incomparable
        // heads the first in creator-ID order wins.
        if (candidate == nullptr ||
            cursor.head->vectorClock().isBefore(candidate->head->vectorClock())) {
            candidate = &cursor;
        }
        ++entry;
    }
    if (candidate == nullptr) {
        return std::nullopt;
    }
    std::optional<Change> next = std::move(candidate->head);
    // An empty head makes the next call fetch that creator's following change.
    candidate->head.reset();
    return next;
}

}  // namespace Tern::Sync
