/*
 * Connects the change-log engine to a RecordStore. A download loops fetchPage, onPage and
 * storePage until a page says nothing more is coming, keeping the token, generation and tags in
 * the download log. An upload builds one conditional batch in uploadChanges and sends it through
 * save, which goes through mergeClockAndSave and back when only the clock record conflicted. A
 * missing zone met on either path leads to recreateZone, and every store callback is wrapped by
 * once.
 */
#include "tern/sync/memory/RecordStoreClient.h"

#include <filesystem>
#include <utility>

namespace Tern::Sync {

namespace {

std::string downloadLogPath(const std::string& folder) {
    return folder + "/DownloadLog.db";
}

// A reply that the network delivers twice reaches the client once.
template <typename... Arguments, typename Callback>
std::function<void(Arguments...)> once(Callback callback) {
    // The flag sits in a shared_ptr because std::function copies its target; every copy of the
    // returned function then shares one flag.
    auto called = std::make_shared<bool>(false);
    return [called, callback = std::move(callback)](Arguments... arguments) {
        // exchange sets the flag and returns its previous value, so only the first call sees
        // false.
        if (!std::exchange(*called, true)) {
            callback(std::move(arguments)...);
        }
    };
}

std::string recordName(const Change& change) {
    // A data change is named by its global data ID, so later changes to the same data replace one
    // record; other changes are named by their creator time's clock.
    if (change.type() == Change::DataChange) {
        return change.globalDataID();
    }
    return change.creatorTime().vectorClock().serialized();
}

}  // namespace

// downloadLog_ is built from folder_ and logOptions_, which are declared, and so initialized,
// before it; reordering the members would open the log with empty values.
RecordStoreClient::RecordStoreClient(std::string name, RecordStore& store, std::string folder,
                                     std::size_t pageSize, std::size_t maxChangesPerUpload,
                                     SQLiteLogOptions logOptions)
    : RemoteSiteClient(std::move(name)),
      store_(store),
      folder_(std::move(folder)),
      pageSize_(pageSize),
      maxChangesPerUpload_(maxChangesPerUpload),
      logOptions_(logOptions),
      downloadLog_(
          std::make_unique<RecordStoreDownloadLog>(downloadLogPath(folder_), logOptions_)) {}

ErrorPtr RecordStoreClient::errorFor(RecordStore::Status status, const std::string& what) {
    switch (status) {
        case RecordStore::Status::Ok:
            return nullptr;
        case RecordStore::Status::NetworkFailure:
            // Only network failures carry Error::Network; every other status gets a plain error.
            return makeError(what + ": the network failed", Error::Network);
        case RecordStore::Status::Conflict:
            return makeError(what + ": records changed on the server");
        case RecordStore::Status::TokenExpired:
            return makeError(what + ": the change token has expired");
        case RecordStore::Status::ZoneNotFound:
            return makeError(what + ": the zone is missing");
    }
    // Reached only for a value outside the enum.
    return makeError(what + ": unknown status");
}

void RecordStoreClient::downloadAllNewChanges(Async::Completion completion) {
    fetchPage(std::move(completion));
}

void RecordStoreClient::fetchPage(Async::Completion completion) {
    std::string token;
    try {
        // A failing read of the log is reported through the completion instead of escaping to the
        // caller.
        token = downloadLog_->token();
    } catch (const Error& error) {
        completion(makeError("Can't read cached server change token: " + error.message()));
        return;
    }
    store_.fetchChanges(
        token, pageSize_,
        once<RecordStore::FetchResult>([this, completion](RecordStore::FetchResult page) {
            onPage(std::move(page), completion);
        }));
}

void RecordStoreClient::onPage(RecordStore::FetchResult page, Async::Completion completion) {
    // The download log is of the missing zone, so recreateZone replaces it along with the zone.
    if (page.status == RecordStore::Status::ZoneNotFound) {
        recreateZone(completion);
        return;
    }
    try {
        // Clears the token but keeps the generation; this call still fails with TokenExpired, and
        // the next download fetches everything.
        if (page.status == RecordStore::Status::TokenExpired) {
            // The next download starts from the beginning.
            downloadLog_->setPosition("", downloadLog_->generation());
        }
        if (page.status != RecordStore::Status::Ok) {
            completion(errorFor(page.status, "Can't fetch changes"));
            return;
        }
        const std::uint64_t generation = downloadLog_->generation();
        // Generation 0 means the log has never downloaded, so any generation is accepted; a log of
        // generation 1 meeting a page of generation 2 starts over.
        if (generation != 0 && generation != page.generation) {
            // The zone was deleted and created anew: what the log knows is of the old one.
            recreateZone(completion);
            return;
        }
        // storePage writes the records and the new position in one transaction, so a failure
        // leaves the old token and the page is fetched again.
        storePage(page);
    } catch (const Error& error) {
        completion(
            makeError("Unable to save downloaded data into the download log: " + error.message()));
        return;
    }
    if (page.moreComing) {
        // The same completion carries through every page and is called once, at the end or at the
        // first error.
        fetchPage(completion);
    } else {
        completion(nullptr);
    }
}

void RecordStoreClient::storePage(const RecordStore::FetchResult& page) {
    downloadLog_->inTransaction([&] {
        for (const StoredRecord& record : page.records) {
            // A tag already known means this version is already in the log, as the echo of an
            // upload stored by storeTags; a name never seen has no tag and never matches.
            if (downloadLog_->tag(record.name) == record.changeTag) {
                continue;
            }
            if (record.type == StoredRecord::kVectorClockType) {
                downloadLog_->setVectorClock(*VectorClock::fromString(record.clockText));
            } else if (record.type == StoredRecord::kChangesType && record.change) {
                downloadLog_->insertChange(*record.change);
            }
            // The tag is stored for every record, even one of another type or without a change, so
            // later pages skip it too.
            downloadLog_->setTag(record.name, record.changeTag);
        }
        // The position is written in the same transaction as the records it covers.
        downloadLog_->setPosition(page.token, page.generation);
    });
}

void RecordStoreClient::storeTags(const std::vector<StoredRecord>& records) {
    downloadLog_->inTransaction([&] {
        for (const StoredRecord& record : records) {
            downloadLog_->setTag(record.name, record.changeTag);
        }
    });
}

void RecordStoreClient::uploadChanges(std::vector<Change> changes, VectorClock remoteClock,
                                      Async::Completion completion) {
    std::vector<RecordStore::Save> saves;
    for (Change& change : changes) {
        StoredRecord record;
        record.name = recordName(change);
        record.type = StoredRecord::kChangesType;
        record.change = std::move(change);
        // The expected tag is the last one seen; a record with none is saved only if it is still
        // absent from the store.
        std::optional<std::string> tag = downloadLog_->tag(record.name);
        saves.push_back({std::move(record), std::move(tag)});
    }
    StoredRecord clock;
    clock.name = kClockRecordName;
    clock.type = StoredRecord::kVectorClockType;
    clock.clockText = remoteClock.serialized();
    // The clock save is always last in the batch; mergeClockAndSave finds it with back().
    saves.push_back({std::move(clock), downloadLog_->tag(kClockRecordName)});
    save(std::move(saves), kClockMergeAttempts, std::move(completion));
}

void RecordStoreClient::save(std::vector<RecordStore::Save> saves, int attemptsLeft,
                             Async::Completion completion) {
    // A copy is kept because the batch itself is moved into saveRecords and a clock conflict needs
    // it again.
    auto shared = std::make_shared<std::vector<RecordStore::Save>>(saves);
    store_.saveRecords(
        downloadLog_->generation(), std::move(saves),
        once<RecordStore::SaveResult>(
            [this, shared, attemptsLeft, completion](RecordStore::SaveResult result) {
                if (result.status == RecordStore::Status::Ok) {
                    try {
                        storeTags(result.saved);
                    } catch (const Error& error) {
                        completion(makeError("Can't cache record changes: " + error.message()));
                        return;
                    }
                    completion(nullptr);
                    return;
                }
                // Only a conflict on the clock record alone is retried; any data-record conflict
                // fails the upload. With kClockMergeAttempts at 3, one upload makes at most four
                // saves.
                const bool onlyTheClock = result.status == RecordStore::Status::Conflict &&
                                          result.conflicts.size() == 1 &&
                                          result.conflicts.front() == kClockRecordName;
                if (onlyTheClock && attemptsLeft > 0) {
                    mergeClockAndSave(std::move(*shared), attemptsLeft - 1, completion);
                    return;
                }
                if (result.status == RecordStore::Status::ZoneNotFound) {
                    // recreateZone calls the completion with an error even when it succeeds.
                    recreateZone(completion);
                    return;
                }
                completion(errorFor(result.status, "Can't save changes"));
            }));
}

void RecordStoreClient::mergeClockAndSave(std::vector<RecordStore::Save> saves, int attemptsLeft,
                                          Async::Completion completion) {
    auto shared = std::make_shared<std::vector<RecordStore::Save>>(std::move(saves));
    store_.fetchRecord(kClockRecordName,
                       once<RecordStore::Status, std::optional<StoredRecord>>(
                           [this, shared, attemptsLeft, completion](
                               RecordStore::Status status, std::optional<StoredRecord> current) {
                               if (status != RecordStore::Status::Ok) {
                                   completion(errorFor(status, "Can't read the server's clock"));
                                   return;
                               }
                               // The last save is the clock record, as uploadChanges placed it.
                               RecordStore::Save& clockSave = shared->back();
                               VectorClock merged =
                                   *VectorClock::fromString(clockSave.record.clockText);
                               // The store's clock is merged into ours and its current tag becomes
                               // the expected one; a clock record missing on the store makes the
                               // next save expect none.
                               if (current) {
                                   merged.merge(*VectorClock::fromString(current->clockText));
                                   clockSave.expectedTag = current->changeTag;
                               } else {
                                   clockSave.expectedTag.reset();
                               }
                               clockSave.record.clockText = merged.serialized();
                               save(std::move(*shared), attemptsLeft, completion);
                           }));
}

void RecordStoreClient::recreateZone(Async::Completion completion) {
    try {
        // The log is closed before its files are removed.
        downloadLog_.reset();
        const std::string path = downloadLogPath(folder_);
        // SQLite's WAL and shared-memory files go too, so the new log starts from nothing of the
        // old one.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(path + suffix);
        }
        downloadLog_ = std::make_unique<RecordStoreDownloadLog>(path, logOptions_);
    } catch (const std::exception& error) {
        completion(makeError(std::string("Can't re-create the download log: ") + error.what()));
        return;
    } catch (const Error& error) {
        completion(makeError("Can't re-create the download log: " + error.message()));
        return;
    }
    store_.createZone(once<RecordStore::Status>([this, completion](RecordStore::Status status) {
        if (status != RecordStore::Status::Ok) {
            completion(errorFor(status, "Can't re-create the zone"));
            return;
        }
        // Re-creation succeeded, but the caller still gets an error, so the operation is reported
        // as not done.
        completion(makeError("The zone was missing and has been re-created"));
    }));
}

}  // namespace Tern::Sync
