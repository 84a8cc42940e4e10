/*
 * Objects keeps two maps in step: local data ID to payload, and content key to local data ID. IDs
 * come from a counter that only grows. InMemUserData turns an insert into add or set by looking up
 * the payload's content key, so content already present overwrites its object rather than
 * duplicating it. Each handler is called before its method returns.
 */
#include "tern/sync/InMemUserData.h"

namespace Tern::Sync {

std::string InMemUserData::Objects::add(Payload payload) {
    // IDs are never reused: after L1 and L2 are removed the next add still gives L3.
    std::string localDataID = "L" + std::to_string(nextLocalID_++);
    // A second object with the same key takes over the key's entry.
    localIDByKey_[contentKey_(*payload)] = localDataID;
    payloads_[localDataID] = std::move(payload);
    return localDataID;
}

bool InMemUserData::Objects::set(const std::string& localDataID, Payload payload) {
    const auto found = payloads_.find(localDataID);
    if (found == payloads_.end()) {
        return false;
    }
    // The old key is erased before the new one is set, so a payload whose key is unchanged keeps
    // its entry.
    localIDByKey_.erase(contentKey_(*found->second));
    localIDByKey_[contentKey_(*payload)] = localDataID;
    found->second = std::move(payload);
    return true;
}

void InMemUserData::Objects::remove(const std::string& localDataID) {
    const auto found = payloads_.find(localDataID);
    if (found != payloads_.end()) {
        localIDByKey_.erase(contentKey_(*found->second));
        payloads_.erase(found);
    }
}

std::string InMemUserData::Objects::find(const Bytes& payload) const {
    const auto found = localIDByKey_.find(contentKey_(payload));
    return found == localIDByKey_.end() ? std::string() : found->second;
}

InMemUserData::InMemUserData(std::shared_ptr<Objects> objects) : objects_(std::move(objects)) {}

void InMemUserData::insertUserData(Payload payload, Async::CompletionHandler<std::string> handler) {
    if (!payload) {
        handler(makeError("Can't insert user data without payload"), {});
        return;
    }
    std::string localDataID = objects_->find(*payload);
    if (localDataID.empty()) {
        localDataID = objects_->add(std::move(payload));
    } else {
        objects_->set(localDataID, std::move(payload));
    }
    handler(nullptr, std::move(localDataID));
}

void InMemUserData::modifyUserData(const std::string& localDataID, Payload payload,
                                   Async::Completion handler) {
    // A null payload fails before set is tried, leaving the object as it was.
    if (!payload || !objects_->set(localDataID, std::move(payload))) {
        handler(makeError("Can't modify user data with local data ID '" + localDataID + "'"));
        return;
    }
    handler(nullptr);
}

void InMemUserData::removeUserData(const std::string& localDataID, Async::Completion handler) {
    // Removing an unknown ID still reports success.
    objects_->remove(localDataID);
    handler(nullptr);
}

void InMemUserData::serializeUserData(const std::string& localDataID,
                                      Async::CompletionHandler<Payload> handler) {
    const auto found = objects_->payloads().find(localDataID);
    if (found == objects_->payloads().end()) {
        handler(makeError("No user data with local data ID '" + localDataID + "'"), nullptr);
        return;
    }
    handler(nullptr, found->second);
}

}  // namespace Tern::Sync
