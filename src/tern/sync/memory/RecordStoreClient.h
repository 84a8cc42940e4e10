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
// The change token, the zone generation and the known tags are kept in the download log (see
// RecordStoreDownloadLog), and a download that meets a newer generation than the one its log
// belongs to starts over as for a missing zone. Callbacks of the store may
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
#include "tern/sync/memory/RecordStoreDownloadLog.h"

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
    void onPage(RecordStore::FetchResult page, Async::Completion completion);
    void storePage(const RecordStore::FetchResult& page);
    void storeTags(const std::vector<StoredRecord>& records);
    void save(std::vector<RecordStore::Save> saves, int attemptsLeft, Async::Completion completion);
    void mergeClockAndSave(std::vector<RecordStore::Save> saves, int attemptsLeft,
                           Async::Completion completion);
    // Re-creates the zone and starts over with an empty download log.
    void recreateZone(Async::Completion completion);
    static ErrorPtr errorFor(RecordStore::Status status, const std::string& what);

    RecordStore& store_;
    std::string folder_;
    std::size_t pageSize_;
    std::size_t maxChangesPerUpload_;
    SQLiteLogOptions logOptions_;
    std::unique_ptr<RecordStoreDownloadLog> downloadLog_;
};

}  // namespace Tern::Sync
