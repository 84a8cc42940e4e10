#include "tern/sync/memory/RecordStoreClient.h"

#include <filesystem>

namespace Tern::Sync {

namespace {

std::string downloadLogPath(const std::string& folder) {
    return folder + "/DownloadLog.db";
}

std::string recordName(const Change& change) {
    if (change.type() == Change::DataChange) {
        return change.globalDataID();
    }
    return change.creatorTime().vectorClock().serialized();
}

}  // namespace

RecordStoreClient::RecordStoreClient(std::string name, RecordStore& store, std::string folder,
                                     std::size_t pageSize, std::size_t maxChangesPerUpload,
                                     SQLiteLogOptions logOptions)
    : RemoteSiteClient(std::move(name)),
      store_(store),
      folder_(std::move(folder)),
      pageSize_(pageSize),
      maxChangesPerUpload_(maxChangesPerUpload),
      logOptions_(logOptions),
      downloadLog_(std::make_unique<ChangeLog>(downloadLogPath(folder_), logOptions_)) {}

std::optional<std::string> RecordStoreClient::knownTag(const std::string& name) const {
    const auto tag = tags_.find(name);
    return tag != tags_.end() ? std::optional(tag->second) : std::nullopt;
}

ErrorPtr RecordStoreClient::errorFor(RecordStore::Status status, const std::string& what) const {
    switch (status) {
        case RecordStore::Status::Ok:
            return nullptr;
        case RecordStore::Status::NetworkFailure:
            return makeError(what + ": the network failed", Error::Network);
        case RecordStore::Status::Conflict:
            return makeError(what + ": records changed on the server");
        case RecordStore::Status::TokenExpired:
            return makeError(what + ": the change token has expired");
        case RecordStore::Status::ZoneNotFound:
            return makeError(what + ": the zone is missing");
    }
    return makeError(what + ": unknown status");
}

void RecordStoreClient::downloadAllNewChanges(Async::Completion completion) {
    fetchPage(std::move(completion));
}

void RecordStoreClient::fetchPage(Async::Completion completion) {
    store_.fetchChanges(token_, pageSize_, [this, completion](RecordStore::FetchResult page) {
        switch (page.status) {
            case RecordStore::Status::Ok:
                break;
            case RecordStore::Status::TokenExpired:
                token_.clear();
                completion(errorFor(page.status, "Can't fetch changes"));
                return;
            case RecordStore::Status::ZoneNotFound:
                recreateZone(completion);
                return;
            default:
                completion(errorFor(page.status, "Can't fetch changes"));
                return;
        }
        try {
            storePage(page);
        } catch (const Error& error) {
            completion(makeError("Unable to save downloaded data into the download log: " +
                                 error.message()));
            return;
        }
        token_ = page.token;
        generation_ = page.generation;
        if (page.moreComing) {
            fetchPage(completion);
        } else {
            completion(nullptr);
        }
    });
}

void RecordStoreClient::storePage(const RecordStore::FetchResult& page) {
    downloadLog_->inTransaction([&] {
        for (const StoredRecord& record : page.records) {
            if (knownTag(record.name) == record.changeTag) {
                continue;
            }
            if (record.type == StoredRecord::kVectorClockType) {
                downloadLog_->setVectorClock(*VectorClock::fromString(record.clockText));
            } else if (record.type == StoredRecord::kChangesType && record.change) {
                downloadLog_->insertChange(*record.change);
            }
        }
    });
    for (const StoredRecord& record : page.records) {
        tags_[record.name] = record.changeTag;
    }
}

void RecordStoreClient::uploadChanges(std::vector<Change> changes, VectorClock remoteClock,
                                      Async::Completion completion) {
    std::vector<RecordStore::Save> saves;
    for (Change& change : changes) {
        StoredRecord record;
        record.name = recordName(change);
        record.type = StoredRecord::kChangesType;
        record.change = std::move(change);
        std::optional<std::string> tag = knownTag(record.name);
        saves.push_back({std::move(record), std::move(tag)});
    }
    StoredRecord clock;
    clock.name = kClockRecordName;
    clock.type = StoredRecord::kVectorClockType;
    clock.clockText = remoteClock.serialized();
    saves.push_back({std::move(clock), knownTag(kClockRecordName)});
    save(std::move(saves), kClockMergeAttempts, std::move(completion));
}

void RecordStoreClient::save(std::vector<RecordStore::Save> saves, int attemptsLeft,
                             Async::Completion completion) {
    auto shared = std::make_shared<std::vector<RecordStore::Save>>(saves);
    store_.saveRecords(generation_, std::move(saves),
                       [this, shared, attemptsLeft, completion](RecordStore::SaveResult result) {
                           if (result.status == RecordStore::Status::Ok) {
                               for (const StoredRecord& record : result.saved) {
                                   tags_[record.name] = record.changeTag;
                               }
                               completion(nullptr);
                               return;
                           }
                           const bool onlyTheClock =
                               result.status == RecordStore::Status::Conflict &&
                               result.conflicts.size() == 1 &&
                               result.conflicts.front() == kClockRecordName;
                           if (onlyTheClock && attemptsLeft > 0) {
                               mergeClockAndSave(std::move(*shared), attemptsLeft - 1, completion);
                               return;
                           }
                           if (result.status == RecordStore::Status::ZoneNotFound) {
                               recreateZone(completion);
                               return;
                           }
                           completion(errorFor(result.status, "Can't save changes"));
                       });
}

void RecordStoreClient::mergeClockAndSave(std::vector<RecordStore::Save> saves, int attemptsLeft,
                                          Async::Completion completion) {
    auto shared = std::make_shared<std::vector<RecordStore::Save>>(std::move(saves));
    store_.fetchRecord(
        kClockRecordName, [this, shared, attemptsLeft, completion](
                              RecordStore::Status status, std::optional<StoredRecord> current) {
            if (status != RecordStore::Status::Ok) {
                completion(errorFor(status, "Can't read the server's clock"));
                return;
            }
            RecordStore::Save& clockSave = shared->back();
            VectorClock merged = *VectorClock::fromString(clockSave.record.clockText);
            if (current) {
                merged.merge(*VectorClock::fromString(current->clockText));
                clockSave.expectedTag = current->changeTag;
            } else {
                clockSave.expectedTag.reset();
            }
            clockSave.record.clockText = merged.serialized();
            save(std::move(*shared), attemptsLeft, completion);
        });
}

void RecordStoreClient::recreateZone(Async::Completion completion) {
    try {
        downloadLog_.reset();
        const std::string path = downloadLogPath(folder_);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(path + suffix);
        }
        downloadLog_ = std::make_unique<ChangeLog>(path, logOptions_);
    } catch (const std::exception& error) {
        completion(makeError(std::string("Can't re-create the download log: ") + error.what()));
        return;
    } catch (const Error& error) {
        completion(makeError("Can't re-create the download log: " + error.message()));
        return;
    }
    token_.clear();
    tags_.clear();
    generation_ = 0;
    store_.createZone([this, completion](RecordStore::Status status) {
        if (status != RecordStore::Status::Ok) {
            completion(errorFor(status, "Can't re-create the zone"));
            return;
        }
        completion(makeError("The zone was missing and has been re-created"));
    });
}

}  // namespace Tern::Sync
