/*
 * Holds one logged change and formats it for log lines; setters replace single fields in place.
 */
#include "tern/sync/Change.h"

namespace Tern::Sync {

// Leaves creator time and clock empty, physical time 0 and the tombstone flag false.
Change::Change(std::string localDataID, std::string globalDataID)
    : type_(DataChange),
      localDataID_(std::move(localDataID)),
      globalDataID_(std::move(globalDataID)) {}

Change::Change(Type type, std::string_view creatorID, std::uint64_t creatorCount,
               VectorClock vectorClock, std::uint64_t physicalTime, std::string localDataID,
               std::string globalDataID, bool isTombstone,
               std::shared_ptr<const Bytes> serializedData)
    : type_(type),
      creatorTime_(creatorID, creatorCount),
      vectorClock_(std::move(vectorClock)),
      physicalTime_(physicalTime),
      localDataID_(std::move(localDataID)),
      globalDataID_(std::move(globalDataID)),
      isTombstone_(isTombstone),
      serializedData_(std::move(serializedData)) {}

void Change::setCreatorTime(std::string_view siteID, std::uint64_t count) {
    creatorTime_.set(siteID, count);
}

void Change::setVectorClock(VectorClock vectorClock) {
    vectorClock_ = std::move(vectorClock);
}

// Chosen on each call, so a change whose clock is cleared falls back to its creator time again.
const VectorClock& Change::effectiveVectorClock() const {
    return vectorClock_.empty() ? creatorTime_.vectorClock() : vectorClock_;
}

void Change::setLocalDataID(std::string localDataID) {
    localDataID_ = std::move(localDataID);
}

void Change::setSerializedData(std::shared_ptr<const Bytes> serializedData) {
    serializedData_ = std::move(serializedData);
}

std::string Change::description() const {
    // The type prints as its integer value, e.g. 1 for BaseHistoryChange.
    std::string text = std::to_string(type_) + ":";
    if (!creatorTime_.isEmpty()) {
        text += creatorTime_.description();
    }
    // Separators are written even for empty parts, so field positions stay fixed: a change from
    // the two-ID constructor with IDs L and G prints as 0:::0:L:G::.
    text += ":";
    if (!vectorClock_.empty()) {
        text += vectorClock_.description();
    }
    text += ':';
    // Physical time is always printed, 0 included.
    text += std::to_string(physicalTime_);
    text += ':';
    text += localDataID_;
    text += ':';
    text += globalDataID_;
    text += ':';
    if (isTombstone_) {
        text += "TS";
    }
    text += ":";
    // Only the payload's length is printed, never its bytes.
    if (serializedData_) {
        text += '(';
        text += std::to_string(serializedData_->length());
        text += " bytes)";
    }
    return text;
}

}  // namespace Tern::Sync
