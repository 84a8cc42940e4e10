/*
 * Holds one logged version of a data item, or a base-history marker, together with its IDs,
 * creator time, clock, physical time and shared payload. A record is a tombstone when it has
 * neither a local ID nor a payload.
 */
#include "tern/sync/Update.h"

namespace Tern::Sync {

Update::Update(std::string localDataID, std::string globalDataID)
    : type_(DataUpdate),
      localDataID_(std::move(localDataID)),
      globalDataID_(std::move(globalDataID)) {}

Update::Update(Type type) : type_(type) {}

Update::Update(Type type, std::string localDataID, std::string globalDataID,
               std::string_view creatorID, std::uint64_t creatorCount, VectorClock vectorClock,
               std::uint64_t physicalTime, std::shared_ptr<const Bytes> serializedData)
    : type_(type),
      localDataID_(std::move(localDataID)),
      globalDataID_(std::move(globalDataID)),
      creatorTime_(creatorID, creatorCount),
      vectorClock_(std::move(vectorClock)),
      physicalTime_(physicalTime),
      serializedData_(std::move(serializedData)) {}

Update::Type Update::type() const {
    return type_;
}

const std::string& Update::localDataID() const {
    return localDataID_;
}

void Update::setLocalDataID(std::string localDataID) {
    localDataID_ = std::move(localDataID);
}

const std::string& Update::globalDataID() const {
    return globalDataID_;
}

bool Update::isTombstone() const {
    // BHUpdate records are never tombstones. A data update with a local ID but no payload is not a
    // tombstone either.
    return type_ == DataUpdate && localDataID_.empty() && !serializedData_;
}

const VectorClockComponent& Update::creatorTime() const {
    return creatorTime_;
}

void Update::setCreatorTime(std::string_view siteID, std::uint64_t count) {
    creatorTime_.set(siteID, count);
}

const VectorClock& Update::vectorClock() const {
    return vectorClock_;
}

void Update::setVectorClock(VectorClock vectorClock) {
    vectorClock_ = std::move(vectorClock);
}

const VectorClock& Update::effectiveVectorClock() const {
    // Returns the creator time's own clock when no stored clock is set, so base-history data
    // updates still compare by their creator entry.
    return vectorClock_.empty() ? creatorTime_.vectorClock() : vectorClock_;
}

std::uint64_t Update::physicalTime() const {
    return physicalTime_;
}

void Update::setPhysicalTime(std::uint64_t physicalTime) {
    physicalTime_ = physicalTime;
}

const std::shared_ptr<const Bytes>& Update::serializedData() const {
    return serializedData_;
}

void Update::setSerializedData(std::shared_ptr<const Bytes> serializedData) {
    serializedData_ = std::move(serializedData);
}

bool Update::isEqual(const Update& other) const {
    // Two payloads count as the same when both are null or when their bytes are equal. One null
    // and one present makes the records unequal.
    const bool sameData = serializedData_ && other.serializedData_
                              ? serializedData_->equals(*other.serializedData_)
                              : !serializedData_ && !other.serializedData_;
    return type_ == other.type_ && localDataID_ == other.localDataID_ &&
           globalDataID_ == other.globalDataID_ && creatorTime_.isEqual(other.creatorTime_) &&
           vectorClock_.isEqual(other.vectorClock_) && physicalTime_ == other.physicalTime_ &&
           sameData;
}

// The clock and the creator time are joined with no separator, and the "(N bytes)" part appears
// only when a payload exists.
std::string Update::description() const {
    std::string text = localDataID_ + ":" + globalDataID_ + ":";
    if (!vectorClock_.empty()) {
        text += vectorClock_.description();
    }
    if (!creatorTime_.isEmpty()) {
        text += creatorTime_.description();
    }
    text += ':';
    text += std::to_string(physicalTime_);
    text += ':';
    if (serializedData_) {
        text += '(';
        text += std::to_string(serializedData_->length());
        text += " bytes)";
    }
    return text;
}

// Compares the effective clocks, so a data update with no stored clock is compared by its
// one-entry creator clock.
bool happenedBefore(const Update& a, const Update& b) {
    return a.effectiveVectorClock().isBefore(b.effectiveVectorClock());
}

}  // namespace Tern::Sync
