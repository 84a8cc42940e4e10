// RecordServer: an in-memory RecordStore with one zone. Callbacks are called synchronously; wrap
// it to defer them. The test hooks expireTokens() and deleteZone() stand for what the service
// may do at any time. Not thread-safe.
#pragma once

#include <map>

#include "tern/sync/memory/RecordStore.h"

namespace Tern::Sync {

class RecordServer final : public RecordStore {
  public:
    void fetchChanges(const std::string& token, std::size_t pageSize,
                      std::function<void(FetchResult)> callback) override;
    void fetchRecord(const std::string& name,
                     std::function<void(Status, std::optional<StoredRecord>)> callback) override;
    void saveRecords(std::uint64_t generation, std::vector<Save> saves,
                     std::function<void(SaveResult)> callback) override;
    void createZone(std::function<void(Status)> callback) override;

    // Every token given out so far stops working.
    void expireTokens();
    // Drops the zone and all its records; every call fails until it is created again.
    void deleteZone();

    const std::map<std::string, StoredRecord>& records() const { return records_; }

  private:
    bool hasZone_ = true;
    std::uint64_t generation_ = 1;
    std::uint64_t sequence_ = 0;
    std::uint64_t tokenEpoch_ = 0;
    std::map<std::string, StoredRecord> records_;
    // Sequence of each record's last save, for fetching in save order.
    std::map<std::uint64_t, std::string> namesBySequence_;
    std::map<std::string, std::uint64_t> sequenceByName_;
};

}  // namespace Tern::Sync
