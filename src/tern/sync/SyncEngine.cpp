/*
 * Runs syncs with remote site clients and records the application's local data changes in the
 * change log. A sync passes from syncWithSite through startSync and syncLoop to syncPhases, which
 * downloads, integrates and then hands off to uploadAllNewChanges. Each client callback is
 * re-posted through post, so the continuation runs as a block on the run queue and is skipped once
 * the engine is gone. clients_ holds one ClientState per client address: whether a sync runs,
 * which completions wait, and which error messages were already retried. Upload batches come from
 * batchNewChanges, which re-offers unsentChanges_ and then walks a ChangeSequencer, with
 * addToBatch attaching payloads.
 */
#include "tern/sync/SyncEngine.h"

#include <algorithm>
#include <cstdio>

#include "tern/async/ErrorFromException.h"
#include "tern/sync/ChangeSequencer.h"

namespace Tern::Sync {

namespace {

// Runs body and returns its result. A Tern Error thrown from it gets the prefix and is rethrown
// with a bare throw, so the same object keeps its type and code. Other exceptions pass through
// untouched.
template <typename Body>
auto withPrefix(const std::string& prefix, Body&& body) {
    try {
        return body();
    } catch (Error& error) {
        error.prefix(prefix);
        throw;
    }
}

// Moves unique ownership into a shared_ptr so the error can be captured by the copyable lambdas
// that std::function needs. A null error stays null.
std::shared_ptr<Error> shared(ErrorPtr error) {
    return std::shared_ptr<Error>(std::move(error));
}

}  // namespace

// Members are initialized in declaration order: siteInfo_ is moved in before timeManager_
// dereferences it, and changeLog_ is opened before the three helpers that take it by reference.
SyncEngine::SyncEngine(std::unique_ptr<SiteInfo> siteInfo, LocalAppData& appData,
                       const std::string& folderPath, Async::RunQueue& runQueue, Options options)
    : siteInfo_(std::move(siteInfo)),
      appData_(appData),
      changeLog_(folderPath + "/" + "ChangeLog.db", options.log),
      timeManager_(*siteInfo_, changeLog_, std::move(options.physicalClock),
                   std::move(options.newUUID)),
      localChangeManager_(timeManager_, changeLog_, false),
      integrator_(appData, changeLog_, localChangeManager_, timeManager_),
      runQueue_(runQueue) {}

SyncEngine::SyncEngine(std::unique_ptr<SiteInfo> siteInfo, LocalAppData& appData,
                       const std::string& folderPath, Async::RunQueue& runQueue)
    : SyncEngine(std::move(siteInfo), appData, folderPath, runQueue, Options{}) {}

SyncEngine::~SyncEngine() = default;

// The block captures only a weak_ptr to alive_. Destroying the engine frees the shared bool, so
// lock() then yields null and the block is dropped without touching this.
void SyncEngine::post(std::function<void()> block) {
    runQueue_.runAsync([alive = std::weak_ptr<bool>(alive_), block = std::move(block)] {
        if (alive.lock()) {
            block();
        }
    });
}

// The first call for a client creates its state, keyed by the client's address. While a sync runs,
// the completion is parked in waiting and is handed to the startSync that follows.
void SyncEngine::syncWithSite(RemoteSiteClient& client, Async::Completion completion) {
    ClientState& state = clients_[&client];
    if (state.isSyncing) {
        state.waiting.push_back(std::move(completion));
        return;
    }
    startSync(client, {std::move(completion)});
}

void SyncEngine::startSync(RemoteSiteClient& client, std::vector<Async::Completion> completions) {
    std::printf("~~~~~~~~~ Start sync with %s ~~~~~~~~~\n", client.name().c_str());
    ClientState& state = clients_[&client];
    // The retry record is cleared here, so the kMaxRetries budget and the repeat check apply to
    // each sync, not to the life of the engine.
    state.isSyncing = true;
    state.retriedMessages.clear();
    integrator_.forgetFailures();
    // Held in a shared_ptr so the capturing lambda stays copyable while the completions are moved
    // in only once.
    auto handlers = std::make_shared<std::vector<Async::Completion>>(std::move(completions));
    syncLoop(client, [this, &client, handlers](SharedError error) {
        ClientState& state = clients_[&client];
        state.isSyncing = false;
        std::printf("---------- End sync with %s ----------\n", client.name().c_str());
        // The next sync starts before the handlers run, so that a handler that asks for another
        // sync joins the queue behind it instead of overlapping it.
        std::vector<Async::Completion> waiting = std::move(state.waiting);
        // A moved-from vector is only valid, not known to be empty; clearing it ensures later
        // requests start a fresh list.
        state.waiting.clear();
        if (!waiting.empty()) {
            startSync(client, std::move(waiting));
        }
        for (const auto& handler : *handlers) {
            if (handler) {
                // Each handler takes its own ErrorPtr, so each receives a separate copy of the
                // shared error, or null on success.
                handler(error ? std::make_unique<Error>(*error) : nullptr);
            }
        }
    });
}

// The retry decision is posted, so a retried pass starts from a fresh block on the run queue.
void SyncEngine::syncLoop(RemoteSiteClient& client, Done done) {
    syncPhases(client, [this, &client, done](SharedError error) {
        post([this, &client, done, error] {
            if (error && shouldRetry(clients_[&client], *error)) {
                syncLoop(client, done);
            } else {
                done(error);
            }
        });
    });
}

// A message counts once per sync. With errors A, A, the second A is refused. With distinct errors
// A, B, C, D, E, the first four are recorded and retried, and E is refused because the set already
// holds kMaxRetries entries.
bool SyncEngine::shouldRetry(ClientState& state, const Error& error) {
    if (state.retriedMessages.contains(error.message()) ||
        state.retriedMessages.size() >= kMaxRetries) {
        return false;
    }
    state.retriedMessages.insert(error.message());
    std::printf("RETRY AFTER ERROR: %s\n", error.message().c_str());
    return true;
}

void SyncEngine::syncPhases(RemoteSiteClient& client, Done done) {
    std::printf("Downloading changes from %s...\n", client.name().c_str());
    // The name is copied by value because it is used in error prefixes inside blocks that run
    // later.
    const std::string name = client.name();
    client.downloadAllNewChanges([this, &client, done, name](ErrorPtr downloadError) {
        post([this, &client, done, name, error = shared(std::move(downloadError))] {
            if (error) {
                // A download error skips integration and upload entirely.
                error->prefix("Can't download changes from " + name + ": ");
                done(error);
                return;
            }
            try {
                // Integration runs synchronously. Any exception is turned into a new Error built
                // from its message, and upload is skipped.
                integrator_.integrate(client);
            } catch (...) {
                const ErrorPtr cause = Async::errorFromCurrentException();
                done(std::make_shared<Error>("Can't integrate changes from " + name + ": " +
                                             cause->message()));
                return;
            }
            // Upload is posted as a block of its own, so it runs only after integration has
            // finished.
            post([this, &client, done, name] {
                std::printf("Uploading changes to %s...\n", name.c_str());
                uploadAllNewChanges(client, [done, name](SharedError error) {
                    if (error) {
                        error->prefix("Can't upload changes to " + name + ": ");
                    }
                    done(error);
                });
            });
        });
    });
}

// Runs one upload round per call. It reads the remote clock cached in the client's download log,
// builds a batch (batchNewChanges advances remoteClock), uploads it, stores the advanced clock,
// then runs again from a posted block. It stops with success at the first empty batch.
void SyncEngine::uploadAllNewChanges(RemoteSiteClient& client, Done done) {
    VectorClock remoteClock;
    std::vector<Change> batch;
    try {
        remoteClock = client.downloadLog().vectorClock();
        batch = batchNewChanges(remoteClock, client.maxChangesPerUpload());
    } catch (...) {
        const ErrorPtr cause = Async::errorFromCurrentException();
        done(std::make_shared<Error>("Can't batch up changes to be uploaded: " + cause->message()));
        return;
    }
    // An empty batch means nothing is left to send, so the loop ends with success.
    if (batch.empty()) {
        done(nullptr);
        return;
    }
    client.uploadChanges(
        std::move(batch), remoteClock, [this, &client, done, remoteClock](ErrorPtr uploadError) {
            post([this, &client, done, remoteClock, error = shared(std::move(uploadError))] {
                if (error) {
                    done(error);
                    return;
                }
                try {
                    // The advanced clock is stored only after a successful upload. If the upload
                    // fails, the cached clock stays where it was, so the next sync batches those
                    // changes again.
                    client.downloadLog().setVectorClock(remoteClock);
                } catch (...) {
                    const ErrorPtr cause = Async::errorFromCurrentException();
                    done(std::make_shared<Error>("Can't update locally cached vector clock: " +
                                                 cause->message()));
                    return;
                }
                uploadAllNewChanges(client, done);
            });
        });
}

// A limit of 0 means no limit. For example, with limit 3 and two unsent changes still current,
// those two fill the batch first and the sequencer adds one more.
std::vector<Change> SyncEngine::batchNewChanges(VectorClock& remoteClock, std::size_t limit) {
    std::vector<Change> batch;
    const auto isFull = [&] { return limit != 0 && batch.size() >= limit; };
    // Each remembered change is erased from the map. It is offered again only if the log still
    // holds it as a live change with the same creator time, which means it has not been replaced
    // or deleted since.
    for (auto unsent = unsentChanges_.begin(); unsent != unsentChanges_.end() && !isFull();) {
        auto current = changeLog_.dataChangeWithGlobalID(unsent->first);
        const std::string globalDataID = unsent->first;
        const bool stillCurrent =
            current && !current->isTombstone() && current->creatorTime().isEqual(unsent->second);
        // Erasing before addToBatch matters: if serialization fails again, emplace can insert a
        // fresh entry, whereas it would do nothing while the old key remained.
        unsent = unsentChanges_.erase(unsent);
        if (stillCurrent) {
            addToBatch(std::move(*current), batch);
        }
    }
    ChangeSequencer sequencer(changeLog_, timeManager_, remoteClock, false);
    while (!isFull()) {
        std::optional<Change> change = sequencer.nextChange();
        if (!change) {
            break;
        }
        // The clock moves past the change even if addToBatch drops it. A change that fails to
        // serialize is then kept only in unsentChanges_.
        remoteClock.merge(change->vectorClock());
        addToBatch(std::move(*change), batch);
    }
    return batch;
}

// Live data changes get their serialized payload. A throw from serializeAppData parks the change
// in unsentChanges_, while a null payload drops it without parking. Every change sent has its
// local data ID cleared, and data changes also have their vector clock emptied, so only the
// creator time travels.
void SyncEngine::addToBatch(Change change, std::vector<Change>& batch) {
    if (change.type() == Change::DataChange && !change.isTombstone()) {
        std::shared_ptr<const Bytes> payload;
        try {
            payload = appData_.serializeAppData(change.localDataID());
        } catch (const Error& error) {
            std::printf("Can't serialize %s, sending it later: %s\n", change.description().c_str(),
                        error.message().c_str());
            unsentChanges_.emplace(change.globalDataID(), change.creatorTime());
            return;
        }
        // An object that is gone is about to be logged as deleted; sending it without payload
        // would read as a deletion on the other side.
        if (!payload) {
            return;
        }
        change.setSerializedData(std::move(payload));
    }
    change.setLocalDataID("");
    if (change.type() == Change::DataChange) {
        change.setVectorClock(VectorClock());
    }
    batch.push_back(std::move(change));
}

// With the old physical time at 100 and a new stamp of 90, the stored time becomes 101; a new
// stamp of 150 stays 150.
void SyncEngine::timestampAndReplace(const Change& old, Change change) {
    localChangeManager_.timestampNewLocalChange(change);
    // Conflicts go to the later physical time. A version must beat whatever the version it
    // replaces beat, or sites that met the two versions against the same rival would keep
    // different winners; so its time never falls behind its predecessor's, whatever the clocks
    // of the machines say.
    change.setPhysicalTime(std::max(change.physicalTime(), old.physicalTime() + 1));
    localChangeManager_.replaceDataChange(old, std::move(change));
}

void SyncEngine::logDataWrite(const std::string& localDataID, const std::string& globalDataID) {
    withPrefix("Failed to log data write: ", [&] {
        // The lookup and the write happen in one transaction, so a known global ID gets a new
        // version that replaces the old record, and an unknown one gets a fresh change.
        changeLog_.inTransaction([&] {
            if (const auto existing = changeLog_.dataChangeWithGlobalID(globalDataID)) {
                timestampAndReplace(*existing, Change(localDataID, existing->globalDataID()));
                return;
            }
            Change change(localDataID, globalDataID);
            localChangeManager_.timestampNewLocalChange(change);
            localChangeManager_.addChange(std::move(change));
        });
    });
}

// There is no timestamp and no transaction here, only a bare change with the two IDs.
void SyncEngine::logPlaceholderCreation(const std::string& localDataID,
                                        const std::string& globalDataID) {
    withPrefix("Failed to log placeholder creation: ",
               [&] { localChangeManager_.addChange(Change(localDataID, globalDataID)); });
}

void SyncEngine::logDataModification(const std::string& localDataID) {
    withPrefix("Failed to log data modification: ", [&] {
        changeLog_.inTransaction([&] {
            const auto existing = changeLog_.dataChangeWithLocalID(localDataID);
            if (!existing) {
                // Throwing inside the transaction and withPrefix makes the caller see "Failed to
                // log data modification: No record matches…".
                throw Error("No record matches local data ID '" + localDataID + "'");
            }
            timestampAndReplace(*existing, Change(localDataID, existing->globalDataID()));
        });
    });
}

void SyncEngine::logDataDeletion(const std::string& localDataID) {
    withPrefix("Failed to log data deletion: ", [&] {
        changeLog_.inTransaction([&] {
            const auto existing = changeLog_.dataChangeWithLocalID(localDataID);
            if (!existing) {
                return;
            }
            // An empty local data ID with no payload makes the change read as a tombstone. It
            // still receives a timestamp and replaces the live record.
            Change tombstone("", existing->globalDataID());
            tombstone.setTombstone(true);
            timestampAndReplace(*existing, std::move(tombstone));
        });
    });
}

std::optional<std::string> SyncEngine::globalIDOfLocalDataID(const std::string& localDataID) {
    return withPrefix("Failed to map local data ID '" + localDataID + "' to its global ID: ",
                      [&] { return changeLog_.globalIDFromLocalDataID(localDataID); });
}

std::optional<std::string> SyncEngine::localIDOfGlobalDataID(const std::string& globalDataID,
                                                             bool& isTombstone) {
    return withPrefix(
        "Failed to map global data ID '" + globalDataID + "' to its local ID or tombstone: ",
        [&] { return changeLog_.localIDFromGlobalDataID(globalDataID, isTombstone); });
}

bool SyncEngine::isSyncing(const RemoteSiteClient& client) const {
    // The map key is a non-const pointer, hence the const_cast. find, unlike operator[], never
    // creates an entry.
    const auto state = clients_.find(const_cast<RemoteSiteClient*>(&client));
    return state != clients_.end() && state->second.isSyncing;
}

// An ID counts as known when it maps to a local ID or has been logged as deleted. Errors here
// carry no prefix.
bool SyncEngine::knowsGlobalDataID(const std::string& globalDataID) {
    bool isTombstone = false;
    const auto localID = changeLog_.localIDFromGlobalDataID(globalDataID, isTombstone);
    return localID.has_value() || isTombstone;
}

}  // namespace Tern::Sync
