// Update: the record the site-based sync engine logs for one version of one data item (a clipping,
// a user list or a source application), or a base-history marker (BHUpdate) that holds the clock a
// site had seen when it started a run of its own updates.
//
// A data update of the base-history scheme stores only its creator time; effectiveVectorClock()
// then reads as that one-entry clock, and the engine derives the full clock where causality
// matters. The serialized payload is shared and never changed; a logged deletion (tombstone) has
// neither payload nor local data ID. A value type, copied freely; used from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tern/data/Bytes.h"
#include "tern/sync/VectorClock.h"
#include "tern/sync/VectorClockComponent.h"

namespace Tern::Sync {

class Update {
  public:
    // Stored as integers in the update logs: the values must never change.
    enum Type : std::int32_t {
        DataUpdate = 0,
        BHUpdate = 1,
    };

    // A data update with everything else empty.
    Update(std::string localDataID, std::string globalDataID);
    explicit Update(Type type);
    Update(Type type, std::string localDataID, std::string globalDataID, std::string_view creatorID,
           std::uint64_t creatorCount, VectorClock vectorClock, std::uint64_t physicalTime,
           std::shared_ptr<const Bytes> serializedData);
    virtual ~Update() = default;
    Update(const Update&) = default;
    Update& operator=(const Update&) = default;

    virtual Type type() const;
    virtual const std::string& localDataID() const;
    virtual void setLocalDataID(std::string localDataID);
    virtual const std::string& globalDataID() const;
    // A data update without local data ID and without payload: a deleted item.
    virtual bool isTombstone() const;
    virtual const VectorClockComponent& creatorTime() const;
    virtual void setCreatorTime(std::string_view siteID, std::uint64_t count);
    virtual const VectorClock& vectorClock() const;
    virtual void setVectorClock(VectorClock vectorClock);
    // The stored clock when it has entries, else the creator time's one-entry clock.
    virtual const VectorClock& effectiveVectorClock() const;
    // Seconds since 1970 when the update was made; 0 when unknown. Never decides causal order.
    virtual std::uint64_t physicalTime() const;
    virtual void setPhysicalTime(std::uint64_t physicalTime);
    virtual const std::shared_ptr<const Bytes>& serializedData() const;
    virtual void setSerializedData(std::shared_ptr<const Bytes> serializedData);
    // Same fields, clocks compared with isEqual, payloads by their bytes.
    virtual bool isEqual(const Update& other) const;
    // "LOCAL:GLOBAL:[CLOCK]<CREATOR>:TIME:(N bytes)", parts left out when empty; for log lines.
    virtual std::string description() const;

  private:
    Type type_;
    std::string localDataID_;
    std::string globalDataID_;
    VectorClockComponent creatorTime_;
    VectorClock vectorClock_;
    std::uint64_t physicalTime_ = 0;
    std::shared_ptr<const Bytes> serializedData_;
};

// Causal order of updates: a happened before b when a's effective clock is before b's. Concurrent
// updates are not ordered either way, so this partial order is no strict weak ordering and must
// never serve as the comparator of a sorted container or algorithm: find a minimal element by a
// scan instead.
bool happenedBefore(const Update& a, const Update& b);

}  // namespace Tern::Sync
