// StoredObject: one object of a context, an instance of an entity. Subclasses (the model's classes)
// add typed accessors and override the hooks; they are made by the context through the entity's
// factory, never directly.
//
// Ownership: handles are std::shared_ptr. A context registers each of its objects weakly (one
// object per object ID and context) and holds objects with unsaved changes strongly until they are
// saved. A to-many relationship, once loaded, holds its members strongly; a to-one holds only the
// ID of its destination. An object never moves to another context: hand over its objectID().
//
// Faults: an object can be a fault, whose attributes are not loaded; reading any of them loads the
// row. Lazy binary attributes load on their own first access. ObjectContext::refresh turns an
// unchanged object back into a fault.
//
// State: where an object stands in its context, and the only ways it moves on (each through one
// private function the context calls):
//
//   Fault      values not loaded            load: Unchanged, or Missing when the row is gone
//   Unchanged  loaded, as saved             change: Updated   delete: Deleted   refresh: Fault
//   Updated    loaded, with unsaved changes save: Unchanged   delete: Deleted
//   Inserted   new, never saved             save: Unchanged   delete: Detached
//   Deleted    deletion not saved yet       save: Detached
//   Missing    its row vanished             refresh: Fault
//   Detached   out of its context           (final)
//
// A fault that is about to change (a member joins or leaves it) is loaded first, so an object with
// changes always has its values. When another context's save or a batch deletion removes the row,
// a Fault becomes Missing and any other state (but Inserted) Detached.
//
// Deletion and loss of context: after deleteObject isDeleted() is true; once the deletion is saved,
// or once the context is gone, context() is null and the object can only be read.
//
// Threads: only on its context's thread (for a background context, inside its perform blocks).
// Getters return references that stay valid until the object is changed, refreshed or destroyed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/EntityDescription.h"
#include "store/ObjectID.h"
#include "store/Value.h"

namespace Quillbox {

class ObjectContext;

// What a context hands to an entity's factory. Only contexts can make one.
struct ObjectInit {
  private:
    friend class ObjectContext;
    ObjectInit(const EntityDescription& entity, ObjectID id, std::weak_ptr<ObjectContext> context)
        : entity(entity), id(std::move(id)), context(std::move(context)) {}

    const EntityDescription& entity;
    ObjectID id;
    std::weak_ptr<ObjectContext> context;

    friend class StoredObject;
};

class StoredObject : public std::enable_shared_from_this<StoredObject> {
  public:
    using ObjectList = std::vector<std::shared_ptr<StoredObject>>;

    explicit StoredObject(const ObjectInit& init);
    virtual ~StoredObject();
    StoredObject(const StoredObject&) = delete;
    StoredObject& operator=(const StoredObject&) = delete;

    const EntityDescription& entity() const { return entity_; }
    const ObjectID& objectID() const { return id_; }
    // Null once the context is gone or the object's deletion was saved.
    std::shared_ptr<ObjectContext> context() const;

    enum class State { Fault, Unchanged, Updated, Inserted, Deleted, Missing, Detached };
    State state() const { return state_; }

    bool isFault() const { return state_ == State::Fault; }
    bool isInserted() const { return state_ == State::Inserted; }
    // Deleted in its context (saved or not), or its row vanished from the store.
    bool isDeleted() const {
        return state_ == State::Deleted || state_ == State::Missing || state_ == State::Detached;
    }
    // Changed since the last save (and not inserted or deleted).
    bool isUpdated() const { return state_ == State::Updated; }
    bool hasChanges() const {
        return state_ == State::Inserted || state_ == State::Updated || state_ == State::Deleted;
    }
    // Names of the properties changed since the last save, in model order.
    std::vector<std::string> changedKeys() const;

    // Loads a fault's attributes now. False when its row no longer exists.
    bool load();

    // Attributes. Reading loads a fault, or a lazy attribute, first. An object whose row is gone
    // (or a fault whose context is gone) reads as nil, or as the default of a non-optional
    // attribute.
    const Value& value(const AttributeDescription& attribute);
    const Value& value(std::string_view key);
    // Setting a value equal to the current one changes nothing. A value of the wrong type, or nil
    // for a non-optional attribute, is a programming error.
    void setValue(const AttributeDescription& attribute, Value value);
    void setValue(std::string_view key, Value value);
    // Whether a lazy attribute's value is in memory.
    bool isLoaded(const AttributeDescription& attribute) const;

    // To-one relationships: the destination's ID (null ID for none) and the destination itself.
    ObjectID relatedID(const RelationshipDescription& relationship);
    std::shared_ptr<StoredObject> object(const RelationshipDescription& relationship);
    std::shared_ptr<StoredObject> object(std::string_view key);
    // Keeps the inverse to-many of the old and the new destination up to date.
    void setObject(const RelationshipDescription& relationship,
                   const std::shared_ptr<StoredObject>& destination);
    void setObject(std::string_view key, const std::shared_ptr<StoredObject>& destination);

    // To-many relationships: the members (in order for an ordered one), loaded on first access.
    const ObjectList& objects(const RelationshipDescription& relationship);
    const ObjectList& objects(std::string_view key);
    // The members as the model's class T of the destination entity.
    template <class T>
    std::vector<std::shared_ptr<T>> objectsAs(std::string_view key) {
        std::vector<std::shared_ptr<T>> members;
        for (const auto& member : objects(key)) {
            members.push_back(std::static_pointer_cast<T>(member));
        }
        return members;
    }
    bool isLoaded(const RelationshipDescription& relationship) const;
    // Appends `member` (moving it from its previous owner).
    void addObject(std::string_view key, const std::shared_ptr<StoredObject>& member);
    void removeObject(std::string_view key, const std::shared_ptr<StoredObject>& member);
    // Ordered to-many only: places `member` at `index` (at most the member count).
    void insertObject(std::string_view key, const std::shared_ptr<StoredObject>& member,
                      std::size_t index);
    // Ordered to-many only: makes the members exactly `members`, in this order.
    void setObjects(std::string_view key, const ObjectList& members);

  protected:
    // Called once, right after the object was inserted into its context.
    virtual void awakeFromInsert() {}
    // Called when the object is deleted, before its delete rules run; may change or delete other
    // objects.
    virtual void prepareForDeletion() {}
    // Called after the object turned into a fault (refresh) so that it can drop transient state.
    virtual void didTurnIntoFault() {}
    // Called when the object's row goes other than by deleteObject (another context's save, a
    // batch deletion), before the object is detached. The delete rules have run already: it must
    // change no object.
    virtual void willBeRemoved() {}

  private:
    friend class ObjectContext;
    friend class ContextSaver;
    friend class ContextFetcher;

    const AttributeDescription& attributeNamed(std::string_view key) const;
    const RelationshipDescription& relationshipNamed(std::string_view key, bool toMany) const;
    std::shared_ptr<ObjectContext> liveContext() const;

    // The transitions of the table above; each checks the state it starts from.
    void markInserted();
    void markLoaded();
    void markMissing();
    void markFault();
    void markUpdated();
    void markSaved();
    void markDeleted();
    void markDetached();
    void markRemoved();
    void expectState(std::initializer_list<State> allowed) const;

    const EntityDescription& entity_;
    ObjectID id_;
    std::weak_ptr<ObjectContext> context_;

    State state_ = State::Fault;

    std::vector<Value> attributes_;
    std::vector<bool> lazyLoaded_;
    std::vector<ObjectID> toOnes_;
    std::vector<std::optional<ObjectList>> toManys_;

    std::vector<bool> changedSinceSave_;
    std::vector<bool> changedSinceProcessing_;
    // Ordered to-many slots whose order was set by hand and is written out in full at the save.
    std::vector<bool> orderRewritten_;
    // When the object first changed since the last save; orders the save's statements.
    std::uint64_t changeSequence_ = 0;
    // When it last joined an ordered to-many through its to-one; orders the appended members.
    std::uint64_t appendSequence_ = 0;
};

}  // namespace Quillbox
