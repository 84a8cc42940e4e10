/*
 * Applies a remote site's downloaded changes to the app data and the change log, in the order a
 * ChangeSequencer yields them from the client's download log. integrate() groups changes into
 * change-log transactions and calls integrateChange() for each one. integrateChange() sorts a
 * change into one of these outcomes: dropped, new (addNewChange), newer than the local version
 * (overwriteChange), or in conflict (resolveConflict). A change that keeps failing is set aside;
 * failures_ counts the failures per creator time until forgetFailures() clears it.
 */
#include "tern/sync/RemoteChangeIntegrator.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "tern/Error.h"
#include "tern/sync/ChangeSequencer.h"
#include "tern/sync/ConflictTieBreak.h"

namespace Tern::Sync {

namespace {

// Keys failures_ by site ID and count joined by a space, e.g. site "A", count 7 gives "A 7".
std::string creatorTimeKey(const Change& change) {
    return change.creatorTime().siteID() + " " + std::to_string(change.creatorTime().count());
}

// Runs only after the group's transaction has returned, so a change leaves the download log only
// once its group is through; an empty group skips the transaction.
void removeFromDownloadLog(ChangeLog& downloadLog, const std::vector<Change>& done) {
    if (done.empty()) {
        return;
    }
    downloadLog.inTransaction([&] {
        for (const Change& change : done) {
            downloadLog.removeChangeByCreatorTime(change.creatorTime().siteID(),
                                                  change.creatorTime().count());
        }
    });
}

}  // namespace

RemoteChangeIntegrator::RemoteChangeIntegrator(LocalAppData& appData, ChangeLog& changeLog,
                                               LocalChangeManager& localChangeManager,
                                               TimeManager& timeManager)
    : appData_(appData),
      changeLog_(changeLog),
      localChangeManager_(localChangeManager),
      timeManager_(timeManager) {}

void RemoteChangeIntegrator::forgetFailures() {
    failures_.clear();
}

void RemoteChangeIntegrator::integrate(RemoteSiteClient& client) {
    std::printf("Integrating changes from %s...\n", client.name().c_str());
    ChangeLog& downloadLog = client.downloadLog();
    VectorClock start;
    // The sequencer starts from an empty clock, so it walks every change the download log holds.
    ChangeSequencer sequencer(downloadLog, timeManager_, start, true);
    std::optional<Change> next = sequencer.nextChange();
    while (next) {
        // One transaction per group; the download log forgets a group once it is committed.
        std::vector<Change> done;
        std::optional<Error> failure;
        changeLog_.inTransaction([&] {
            // Each change gets a nested transaction of its own, and its Error is caught inside the
            // group's transaction.
            while (next && done.size() < kChangesPerTransaction) {
                try {
                    changeLog_.inTransaction([&] { integrateChange(*next); });
                } catch (const Error& error) {
                    const std::string key = creatorTimeKey(*next);
                    // A first failure returns normally from the group lambda, so the changes done
                    // before it still leave the download log before the error is rethrown. A
                    // change that has failed kAttemptsBeforeSettingAside times is skipped instead;
                    // because it is never added to done, it stays in the download log.
                    if (++failures_[key] < kAttemptsBeforeSettingAside) {
                        failure = error;
                        return;
                    }
                    std::printf("Set aside change %s until the next sync: %s\n",
                                next->description().c_str(), error.message().c_str());
                    next = sequencer.nextChange();
                    continue;
                }
                done.push_back(std::move(*next));
                next = sequencer.nextChange();
            }
        });
        removeFromDownloadLog(downloadLog, done);
        if (failure) {
            throw *failure;
        }
    }
}

void RemoteChangeIntegrator::integrateChange(Change& remote) {
    if (remote.type() != Change::DataChange && remote.type() != Change::BaseHistoryChange) {
        std::printf("\tIgnored change of unknown type: %s\n", remote.description().c_str());
        return;
    }
    const VectorClock local = timeManager_.vectorClock();
    const ClockOrder order = remote.vectorClock().compare(local);
    // A remote clock that is before or equal to the local one is already covered, so integrating
    // the change again does nothing.
    if (order == ClockOrder::Before || order == ClockOrder::Equal) {
        return;
    }
    if (remote.type() == Change::BaseHistoryChange) {
        localChangeManager_.addChange(remote);
        std::printf("\tNew: %s\n", remote.description().c_str());
        return;
    }
    // A live data change without a payload has nothing to write and is dropped.
    if (!remote.isTombstone() && !remote.serializedData()) {
        return;
    }
    std::optional<Change> version = changeLog_.dataChangeWithGlobalID(remote.globalDataID());
    if (!version) {
        addNewChange(remote);
        std::printf("\tNew: %s\n", remote.description().c_str());
        return;
    }
    // A stored version without a clock gets one derived from its creator time, so the comparison
    // below has something to compare against.
    if (version->vectorClock().empty()) {
        version->setVectorClock(timeManager_.creatorTimeToVectorClock(version->creatorTime()));
    }
    switch (remote.vectorClock().compare(version->vectorClock())) {
        case ClockOrder::After:
            overwriteChange(*version, remote);
            std::printf("\tUpdate: %s\n", remote.description().c_str());
            break;
        case ClockOrder::Before:
            break;
        case ClockOrder::Equal:
        case ClockOrder::Concurrent:
            resolveConflict(*version, remote);
            break;
    }
}

void RemoteChangeIntegrator::addNewChange(Change& remote) {
    // New data gets a fresh local ID (empty suggestion); a tombstone writes nothing.
    if (!remote.isTombstone()) {
        remote.setLocalDataID(appData_.writeAppData(*remote.serializedData(), ""));
    }
    localChangeManager_.addChange(remote);
}

void RemoteChangeIntegrator::overwriteChange(const Change& local, Change& remote) {
    // A remote tombstone deletes the local data unless the local version is already a tombstone,
    // and leaves the change with no local ID. Otherwise the payload is written over the existing
    // local ID, or under a fresh one when the local version was a tombstone.
    if (remote.isTombstone()) {
        if (!local.isTombstone()) {
            appData_.removeAppData(local.localDataID());
        }
        remote.setLocalDataID("");
    } else {
        remote.setLocalDataID(appData_.writeAppData(
            *remote.serializedData(), local.isTombstone() ? std::string() : local.localDataID()));
    }
    localChangeManager_.replaceDataChange(local, remote);
}

bool RemoteChangeIntegrator::remoteWins(const Change& local, const Change& remote) {
    // The app is asked unless both sides are tombstones. KeepLocal means local wins, NoOpinion
    // falls through to the time check, and any other verdict means remote wins.
    if (!local.isTombstone() || !remote.isTombstone()) {
        const int verdict =
            appData_.compareAppData(local.localDataID(), local.globalDataID(), local.physicalTime(),
                                    remote.serializedData().get(), remote.physicalTime());
        if (verdict == LocalAppData::KeepLocal) {
            return false;
        }
        if (verdict != LocalAppData::NoOpinion) {
            return true;
        }
    }
    // Physical times are compared as signed 64-bit values; the later one wins.
    const auto localTime = static_cast<std::int64_t>(local.physicalTime());
    const auto remoteTime = static_cast<std::int64_t>(remote.physicalTime());
    if (localTime != remoteTime) {
        return remoteTime > localTime;
    }
    // The change log keeps no payloads: the local version is read from the data itself, as the
    // other site will see it once it arrives there.
    const std::shared_ptr<const Bytes> localPayload =
        local.isTombstone() ? nullptr : appData_.serializeAppData(local.localDataID());
    return remoteWinsTie(localPayload.get(), local.creatorTime().siteID(),
                         remote.serializedData().get(), remote.creatorTime().siteID());
}

void RemoteChangeIntegrator::resolveConflict(Change& local, Change& remote) {
    // Descriptions are captured before overwriteChange can set the remote change's local ID.
    const std::string remoteDescription = remote.description();
    const std::string localDescription = local.description();
    const bool takeRemote = remoteWins(local, remote);
    if (takeRemote) {
        overwriteChange(local, remote);
    } else {
        // A losing remote change still has its clock merged, so a later pass finds it covered and
        // drops it.
        timeManager_.mergeVectorClock(remote.vectorClock());
    }
    std::printf("\tConflict: %s %s\n", takeRemote ? "✓" : " ", remoteDescription.c_str());
    std::printf("\t   Local: %s %s\n", takeRemote ? " " : "✓", localDescription.c_str());
}

}  // namespace Tern::Sync
