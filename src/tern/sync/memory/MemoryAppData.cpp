/*
 * Keeps each object's payload in objects_ and maps each payload's content key back to its ID in
 * idsByContentKey_, so that writeAppData can reuse an object whose key it already holds. Every
 * insert or change goes through store, which keeps the two maps in step. removeAppData drops both
 * entries, and compareAppData hands its verdict to the function set with setJudge.
 */
#include "tern/sync/memory/MemoryAppData.h"

#include "tern/data/ByteBuffer.h"

namespace Tern::Sync {

namespace {

std::string textOf(const Bytes& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.bytes()), bytes.length());
}

}  // namespace

std::string MemoryAppData::contentKey(const std::string& payload) {
    // find gives npos when there is no '|', and substr(0, npos) is the whole payload: "a|b" gives
    // "a", "abc" gives "abc".
    return payload.substr(0, payload.find('|'));
}

std::string MemoryAppData::newLocalID() {
    // IDs count up from 1 ("object-1", "object-2", …) and are not reused after a removal.
    return "object-" + std::to_string(nextID_++);
}

std::string MemoryAppData::writeAppData(const Bytes& payload, const std::string& localDataID) {
    const std::string text = textOf(payload);
    // A known local ID wins over the content key, even if the new payload's key is mapped to
    // another object; an empty or unknown ID falls through to the key lookup.
    if (!localDataID.empty() && objects_.contains(localDataID)) {
        store(localDataID, text);
        return localDataID;
    }
    // A payload whose key is already mapped overwrites that object instead of making a second one.
    const auto existing = idsByContentKey_.find(contentKey(text));
    if (existing != idsByContentKey_.end()) {
        const std::string id = existing->second;
        store(id, text);
        return id;
    }
    return create(text);
}

void MemoryAppData::store(const std::string& localDataID, const std::string& payload) {
    // operator[] inserts an empty payload for an unknown ID; since payloads are never empty, an
    // empty value here marks a new object with no key to drop.
    auto& stored = objects_[localDataID];
    if (!stored.empty()) {
        // The old key is unmapped before the new one is set, so a payload whose key changed leaves
        // no mapping under its old key.
        idsByContentKey_.erase(contentKey(stored));
    }
    stored = payload;
    idsByContentKey_[contentKey(payload)] = localDataID;
}

void MemoryAppData::removeAppData(const std::string& localDataID) {
    const auto object = objects_.find(localDataID);
    if (object != objects_.end()) {
        idsByContentKey_.erase(contentKey(object->second));
        objects_.erase(object);
    }
}

std::shared_ptr<const Bytes> MemoryAppData::serializeAppData(const std::string& localDataID) {
    const auto object = objects_.find(localDataID);
    if (object == objects_.end()) {
        return nullptr;
    }
    return std::make_shared<ByteBuffer>(object->second.data(), object->second.size());
}

int MemoryAppData::compareAppData(const std::string& localDataID, const std::string&, std::uint64_t,
                                  const Bytes* remotePayload, std::uint64_t) {
    if (!judge_) {
        return NoOpinion;
    }
    const auto object = objects_.find(localDataID);
    // A local ID with no object reaches the judge as an empty payload.
    return judge_(object != objects_.end() ? object->second : std::string(), remotePayload);
}

std::string MemoryAppData::create(const std::string& payload) {
    const std::string id = newLocalID();
    store(id, payload);
    return id;
}

void MemoryAppData::modify(const std::string& localDataID, const std::string& payload) {
    store(localDataID, payload);
}

}  // namespace Tern::Sync
