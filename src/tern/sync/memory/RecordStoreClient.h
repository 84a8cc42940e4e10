// RecordStoreClient: the RemoteSiteClient of the change-log engine over a RecordStore. A data
// change is the record named by its global data ID, a base-history change the record named by its
// creator time; the record "VectorClock" holds what the store has seen.
//
// Downloads fetch the records saved after the last change token, page by page, into the download
// log ("DownloadLog.db" in the client's folder), skipping records whose tag it already knows (the
// echo of its own uploads). Uploads save a batch and the clock record in one atomic, conditional
// save; when only the clock record changed on the store in the meantime, the client reads it,
// merges, and tries again, so that two machines uploading at once never lose a clock entry. An
// expired token makes the next download start from the beginning; a missing zone is re-created,
// together with a fresh download log.
//
// The change token and the known tags are kept in memory: after a restart the client downloads
// everything once more, which the engine recognises as already seen. Callbacks of the store may
// come synchronously or later; the client's own completion is called exactly once per operation.
// The store must outlive the client. Not thread-safe.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tern/sqlite/openSQLiteLog.h"
#include "tern/sync/ChangeLog.h"
#include "tern/sync/RemoteSiteClient.h"
#include "tern/sync/memory/RecordStore.h"

namespace Tern::Sync {

class RecordStoreClient final : public RemoteSiteClient {
  public:
    static constexpr const char* kClockRecordName = "VectorClock";
    static constexpr int kClockMergeAttempts = 3;

    // `folder` must exist. Throws when the download log cannot be opened.
    RecordStoreClient(std::string name, RecordStore& store, std::string folder,
                      std::size_t pageSize = 100, std::size_t maxChangesPerUpload = 5,
                      SQLiteLogOptions logOptions = {});

    void downloadAllNewChanges(Async::Completion completion) override;
    ChangeLog& downloadLog() override { return *downloadLog_; }
    std::size_t maxChangesPerUpload() const override { return maxChangesPerUpload_; }
    void uploadChanges(std::vector<Change> changes, VectorClock remoteClock,
                       Async::Completion completion) override;

  private:
    void fetchPage(Async::Completion completion);
    void storePage(const RecordStore::FetchResult& page);
    void save(std::vector<RecordStore::Save> saves, int attemptsLeft, Async::Completion completion);
    void mergeClockAndSave(std::vector<RecordStore::Save> saves, int attemptsLeft,
                           Async::Completion completion);
    // Re-creates the zone and starts over with an empty download log.
    void recreateZone(Async::Completion completion);
    std::optional<std::string> knownTag(const std::string& name) const;
    ErrorPtr errorFor(RecordStore::Status status, const std::string& what) const;

    RecordStore& store_;
    std::string folder_;
    std::size_t pageSize_;
    std::size_t maxChangesPerUpload_;
    SQLiteLogOptions logOptions_;
    std::unique_ptr<ChangeLog> downloadLog_;
    std::string token_;
    std::uint64_t generation_ = 0;
    std::map<std::string, std::string> tags_;
};

}  // namespace Tern::Sync
