// RecordStore: a remote store of named records in one zone, as a cloud record service offers it:
// every save gives a record a new change tag; a batch of saves is atomic and conditional (each
// record is saved only if its tag on the server is still the one the client last saw); changes
// are fetched in pages after a change token; tokens can expire; the zone can be deleted, and
// re-creating it starts a new generation that invalidates every token and tag of the old one.
//
// Contracts: every operation calls its callback exactly once, on any thread, synchronously or
// later. Implementations: RecordServer (in memory) and forwarding wrappers that inject faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tern/sync/Change.h"

namespace Tern::Sync {

struct StoredRecord {
    static constexpr const char* kChangesType = "Changes";
    static constexpr const char* kVectorClockType = "VectorClock";

    std::string name;
    std::string type;
    // For "Changes" records.
    std::optional<Change> change;
    // For "VectorClock" records: the clock's stored text form.
    std::string clockText;
    // Set by the store on every save.
    std::string changeTag;
};

class RecordStore {
  public:
    enum class Status {
        Ok,
        NetworkFailure,
        // A conditional save found a record changed on the server.
        Conflict,
        TokenExpired,
        // The zone is gone, or was re-created since the client's token or tags were given.
        ZoneNotFound,
    };

    struct FetchResult {
        Status status = Status::Ok;
        std::vector<StoredRecord> records;
        std::string token;
        bool moreComing = false;
        std::uint64_t generation = 0;
    };

    struct Save {
        StoredRecord record;
        // The tag the client last saw; none for a record it believes new.
        std::optional<std::string> expectedTag;
    };

    struct SaveResult {
        Status status = Status::Ok;
        // On success, the saved records with their new tags.
        std::vector<StoredRecord> saved;
        // On a conflict, the names of the records whose tags did not match.
        std::vector<std::string> conflicts;
    };

    virtual ~RecordStore() = default;

    // Records saved after `token` (everything for the empty token), at most `pageSize` of them.
    virtual void fetchChanges(const std::string& token, std::size_t pageSize,
                              std::function<void(FetchResult)> callback) = 0;
    // The current version of one record, or none.
    virtual void fetchRecord(const std::string& name,
                             std::function<void(Status, std::optional<StoredRecord>)> callback) = 0;
    // Saves all or none, in the zone generation the client knows.
    virtual void saveRecords(std::uint64_t generation, std::vector<Save> saves,
                             std::function<void(SaveResult)> callback) = 0;
    virtual void createZone(std::function<void(Status)> callback) = 0;
};

}  // namespace Tern::Sync
