// ObjectID: identifies one stored object across contexts of the same opened store. An object
// inserted into a context has a temporary ID until the save that writes it; it then gets a
// permanent ID made of its entity and row ID, which never changes and is never reused.
//
// URI forms (uriRepresentation):
//   permanent  "x-quillbox://<store UUID>/<Entity>/p<row id>"   survives restarts
//   temporary  "x-quillbox://<store UUID>/<Entity>/t<session>-<n>" valid only in this opening
// Object IDs are values: cheap to copy, comparable, hashable, usable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "store/StoreIdentity.h"

namespace Quillbox {

class EntityDescription;

class ObjectID {
  public:
    // The null ID: refers to nothing.
    ObjectID() = default;

    static ObjectID permanent(std::shared_ptr<const StoreIdentity> store,
                              const EntityDescription& entity, std::int64_t rowID);
    // A new temporary ID, unique within the process.
    static ObjectID temporary(std::shared_ptr<const StoreIdentity> store,
                              const EntityDescription& entity);

    bool isNull() const { return entity_ == nullptr; }
    bool isTemporary() const { return temporary_; }
    const EntityDescription* entity() const { return entity_; }
    // The row ID of a permanent ID; for a temporary one the number of the ID (the order of
    // creation).
    std::int64_t key() const { return key_; }
    const StoreIdentity* store() const { return store_.get(); }
    const std::shared_ptr<const StoreIdentity>& storePointer() const { return store_; }

    // The URI form above; empty for the null ID.
    std::string uriRepresentation() const;

    friend bool operator==(const ObjectID& a, const ObjectID& b) {
        return a.entity_ == b.entity_ && a.key_ == b.key_ && a.temporary_ == b.temporary_ &&
               (a.store_ == b.store_ || a.sameStoreFile(b));
    }

  private:
    friend class ObjectContext;

    // Two openings of one store file share permanent IDs, not temporary ones.
    bool sameStoreFile(const ObjectID& other) const {
        return !temporary_ && store_ && other.store_ && store_->uuid == other.store_->uuid;
    }

    ObjectID(std::shared_ptr<const StoreIdentity> store, const EntityDescription* entity,
             std::int64_t key, bool temporary)
        : store_(std::move(store)), entity_(entity), key_(key), temporary_(temporary) {}

    std::shared_ptr<const StoreIdentity> store_;
    const EntityDescription* entity_ = nullptr;
    std::int64_t key_ = 0;
    bool temporary_ = false;
};

struct ObjectIDHash {
    std::size_t operator()(const ObjectID& id) const {
        auto h = std::hash<const void*>()(id.entity());
        h ^= std::hash<std::int64_t>()(id.key()) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return id.isTemporary() ? ~h : h;
    }
};

}  // namespace Quillbox
