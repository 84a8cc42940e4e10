/*
 * Builds object IDs and their URI text. Permanent IDs carry the given row ID, and temporary ones
 * take the next number from a single process-wide counter.
 */
#include "store/ObjectID.h"

#include <atomic>

#include "store/EntityDescription.h"

namespace Quillbox {

namespace {
// Every store and thread shares this counter; the atomic post-increment gives each call its own
// number, starting at 1.
std::atomic<std::int64_t> nextTemporaryKey{1};
}

ObjectID ObjectID::permanent(std::shared_ptr<const StoreIdentity> store,
                             const EntityDescription& entity, std::int64_t rowID) {
    return ObjectID(std::move(store), &entity, rowID, false);
}

ObjectID ObjectID::temporary(std::shared_ptr<const StoreIdentity> store,
                             const EntityDescription& entity) {
    return ObjectID(std::move(store), &entity, nextTemporaryKey++, true);
}

std::string ObjectID::uriRepresentation() const {
    if (isNull()) {
        return {};
    }
    std::string uri =
        "x-quillbox://" + (store_ ? store_->uuid : std::string()) + "/" + entity_->name() + "/";
    if (temporary_) {
        uri += 't';
        uri += store_ ? store_->session : std::string();
        uri += '-';
    } else {
        uri += 'p';
    }
    uri += std::to_string(key_);
    return uri;
}

}  // namespace Quillbox
