/*
 * Counts failures per local data ID in a map; the second failure marks the object as skipped, and
 * takeObjectsToStampAgain hands each skipped object out once until it is skipped again.
 */
#include "tern/sync/SetAsideUpdates.h"

namespace Tern::Sync {

bool SetAsideUpdates::didFailToSerialize(const std::string& localDataID) {
    Failures& failures = failures_[localDataID];
    failures.count += 1;
    // For example, the first failure makes count 1 and returns false; the second makes count 2 and
    // returns true, as does every later one.
    if (failures.count < 2) {
        return false;
    }
    failures.skippedSinceStamped = true;
    return true;
}

void SetAsideUpdates::didSerialize(const std::string& localDataID) {
    failures_.erase(localDataID);
}

std::vector<std::string> SetAsideUpdates::takeObjectsToStampAgain() {
    std::vector<std::string> objects;
    for (auto& [localDataID, failures] : failures_) {
        if (failures.skippedSinceStamped) {
            failures.skippedSinceStamped = false;
            objects.push_back(localDataID);
        }
    }
    return objects;
}

}  // namespace Tern::Sync
