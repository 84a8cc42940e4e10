// Change: the record the change-log sync engine logs for one version of one data item, or a
// base-history marker (BaseHistoryChange) that holds the clock its creator had seen.
//
// A deleted item is logged as a tombstone: the flag is set and there is no payload. A data change
// may store no clock; effectiveVectorClock() then reads as its creator time. The payload is shared
// and never changed. A value type, copied freely; used from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tern/data/Bytes.h"
#include "tern/sync/VectorClock.h"
#include "tern/sync/VectorClockComponent.h"

namespace Tern::Sync {

class Change {
  public:
    // Stored as integers in the change logs: the values must never change.
    enum Type : std::int32_t {
        DataChange = 0,
        BaseHistoryChange = 1,
    };

    // A data change with everything else empty.
    Change(std::string localDataID, std::string globalDataID);
    Change(Type type, std::string_view creatorID, std::uint64_t creatorCount,
           VectorClock vectorClock, std::uint64_t physicalTime, std::string localDataID,
           std::string globalDataID, bool isTombstone, std::shared_ptr<const Bytes> serializedData);
    virtual ~Change() = default;
    Change(const Change&) = default;
    Change& operator=(const Change&) = default;

    Type type() const { return type_; }
    const VectorClockComponent& creatorTime() const { return creatorTime_; }
    void setCreatorTime(std::string_view siteID, std::uint64_t count);
    const VectorClock& vectorClock() const { return vectorClock_; }
    void setVectorClock(VectorClock vectorClock);
    // The stored clock when it has entries, else the creator time's one-entry clock.
    const VectorClock& effectiveVectorClock() const;
    // Seconds since 1970 when the change was made; 0 when unknown. Never decides causal order.
    std::uint64_t physicalTime() const { return physicalTime_; }
    void setPhysicalTime(std::uint64_t physicalTime) { physicalTime_ = physicalTime; }
    const std::string& localDataID() const { return localDataID_; }
    void setLocalDataID(std::string localDataID);
    const std::string& globalDataID() const { return globalDataID_; }
    bool isTombstone() const { return isTombstone_; }
    void setTombstone(bool isTombstone) { isTombstone_ = isTombstone; }
    const std::shared_ptr<const Bytes>& serializedData() const { return serializedData_; }
    void setSerializedData(std::shared_ptr<const Bytes> serializedData);
    // "TYPE:<CREATOR>:[CLOCK]:TIME:LOCAL:GLOBAL:TS:(N bytes)", parts left out when empty; for log
    // lines.
    std::string description() const;

  private:
    Type type_;
    VectorClockComponent creatorTime_;
    VectorClock vectorClock_;
    std::uint64_t physicalTime_ = 0;
    std::string localDataID_;
    std::string globalDataID_;
    bool isTombstone_ = false;
    std::shared_ptr<const Bytes> serializedData_;
};

}  // namespace Tern::Sync
