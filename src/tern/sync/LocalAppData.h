// LocalAppData: the application's data as the change-log engine sees it: objects named by local
// data IDs, written from and read into payloads (the sync payload of clippings, lists and
// applications). The engine applies remote changes through it and serializes local objects for
// upload.
//
// Contracts: all operations are synchronous, called on the engine's thread, and throw Tern::Error.
// writeAppData with an empty local data ID must be idempotent: an object that already stands for
// the payload's content (its content key) is overwritten and its ID returned, never duplicated,
// since a crash after the write and before the change log recorded it makes the engine apply the
// same change again. removeAppData of an object that no longer exists does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tern/data/Bytes.h"

namespace Tern::Sync {

class LocalAppData {
  public:
    // The application's verdict on a conflict.
    enum Verdict : int {
        NoOpinion = 0,
        KeepLocal = 1,
        TakeRemote = 2,
    };

    virtual ~LocalAppData() = default;

    // Creates (empty `localDataID`) or overwrites an object from `payload`; returns its local ID.
    virtual std::string writeAppData(const Bytes& payload, const std::string& localDataID) = 0;
    virtual void removeAppData(const std::string& localDataID) = 0;
    // The object's payload, or none when there is no such object.
    virtual std::shared_ptr<const Bytes> serializeAppData(const std::string& localDataID) = 0;
    // `remotePayload` is none for a deletion. Must answer alike on every site for the same two
    // versions, or the sites keep different winners.
    virtual int compareAppData(const std::string& localDataID, const std::string& globalDataID,
                               std::uint64_t localPhysicalTime, const Bytes* remotePayload,
                               std::uint64_t remotePhysicalTime) = 0;
};

}  // namespace Tern::Sync
