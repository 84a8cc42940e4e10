/*
 * Stamps and stores local changes under the base-history scheme. timestampNewLocalChange takes a
 * timestamp, and for a data change whose creator time would no longer derive that clock, it first
 * stores a base-history change with the clock and takes a second timestamp. addChange clears a
 * data change's clock and, unless kept, its payload. It then inserts the change, merges its
 * effective clock into the time manager and removes voided base history in one transaction.
 */
#include "tern/sync/LocalChangeManager.h"

#include "tern/Assert.h"

namespace Tern::Sync {

namespace {

void stamp(Change& change, const VectorClock& clock, const std::string& siteID,
           std::uint64_t physicalTime) {
    // The creator count is the site's own entry of the clock; only a base-history change keeps the
    // whole clock.
    change.setCreatorTime(siteID, clock.counter(siteID));
    change.setPhysicalTime(physicalTime);
    if (change.type() == Change::BaseHistoryChange) {
        change.setVectorClock(clock);
    }
}

}  // namespace

LocalChangeManager::LocalChangeManager(TimeManager& timeManager, ChangeLog& changeLog,
                                       bool keepsSerializedData)
    : timeManager_(timeManager),
      changeLog_(changeLog),
      keepsSerializedData_(keepsSerializedData),
      remover_(changeLog) {}

void LocalChangeManager::timestampNewLocalChange(Change& change) {
    auto [clock, siteID] = timeManager_.newTimestamp();
    if (change.type() == Change::DataChange) {
        // Example: the new clock has this site at 5 and another at 3, but the derivation gives the
        // other site only 2; the clocks differ, so a base-history change carrying the full clock
        // is stored first.
        const VectorClock derived = timeManager_.creatorTimeToVectorClock(siteID, clock[siteID]);
        if (!derived.isEqual(clock)) {
            Change baseHistory(Change::BaseHistoryChange, "", 0, VectorClock(), 0, "", "", false,
                               nullptr);
            stamp(baseHistory, clock, siteID, timeManager_.physicalTime());
            addChange(std::move(baseHistory));
            // The base-history change used the first timestamp, so the data change takes the next
            // count, after it.
            std::tie(clock, siteID) = timeManager_.newTimestamp();
        }
    }
    stamp(change, clock, siteID, timeManager_.physicalTime());
}

void LocalChangeManager::addChange(Change change) {
    if (change.type() == Change::DataChange) {
        // Data changes are stored without a clock; readers derive it from base history.
        change.setVectorClock(VectorClock());
        if (!keepsSerializedData_) {
            change.setSerializedData(nullptr);
        }
    }
    changeLog_.inTransaction([&] {
        changeLog_.insertChange(change);
        timeManager_.mergeVectorClock(change.effectiveVectorClock());
        if (change.type() == Change::BaseHistoryChange) {
            remover_.removeBHVoidedByAddedBH(change.creatorTime().siteID(),
                                             change.creatorTime().count());
        }
    });
}

void LocalChangeManager::replaceDataChange(const Change& oldChange, Change newChange) {
    TERN_ASSERT(oldChange.type() == Change::DataChange && newChange.type() == Change::DataChange,
                "Sync/LocalChangeManager");
    changeLog_.inTransaction([&] {
        eraseDataChange(oldChange);
        addChange(std::move(newChange));
    });
}

void LocalChangeManager::eraseDataChange(const Change& change) {
    TERN_ASSERT(change.type() == Change::DataChange, "Sync/LocalChangeManager");
    changeLog_.inTransaction([&] {
        changeLog_.removeDataChange(change.globalDataID());
        // The removed change's creator time tells the remover which base-history changes it may
        // alone have kept.
        remover_.removeBHVoidedByRemovedNonBH(change.creatorTime().siteID(),
                                              change.creatorTime().count());
    });
}

}  // namespace Tern::Sync
