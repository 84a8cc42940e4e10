/*
 * Carries one object's state machine and its reads and writes, and leaves storage work to its
 * ObjectContext. The constructor sizes per-object vectors from the entity, indexed by attribute
 * index, relationship slot or property index. Reads pass through load(), which asks the context to
 * fire a fault. Writes first get a live context, then store the value and report the change.
 * To-many edits never touch the list itself: they set the member's inverse to-one, and the context
 * keeps both sides and any order in step.
 */
#include "store/StoredObject.h"

#include <algorithm>

#include "store/ObjectContext.h"
#include "tern/Assert.h"

namespace Quillbox {

namespace {

// Numbers are kept in the attribute's own type, so that what is read back after a save is what
// was read before it.
Value normalized(Value value, AttributeType type) {
    // Nil passes through unchanged, so an optional attribute can be cleared whatever its type.
    if (value.isNil()) {
        return value;
    }
    // Converts through the Value accessors: a Double 3.7 stored into an Int64 attribute becomes 3,
    // and an Int64 2 into a Bool attribute becomes true; strings and binaries are kept as given.
    switch (type) {
        case AttributeType::Int64:
            return value.asInt64();
        case AttributeType::Double:
            return value.asDouble();
        case AttributeType::Date:
            return value.asDate();
        case AttributeType::Bool:
            return value.asBool();
        default:
            return value;
    }
}

}  // namespace

StoredObject::StoredObject(const ObjectInit& init)
    : entity_(init.entity), id_(init.id), context_(init.context) {
    // Every vector gets its final size here and is only indexed afterwards, so the entity's counts
    // must stay fixed for the object's lifetime.
    attributes_.resize(entity_.attributes().size());
    lazyLoaded_.resize(entity_.attributes().size(), false);
    toOnes_.resize(entity_.toOneRelationships().size());
    toManys_.resize(entity_.toManyRelationships().size());
    changedSinceSave_.resize(entity_.propertyCount(), false);
    changedSinceProcessing_.resize(entity_.propertyCount(), false);
    orderRewritten_.resize(entity_.toManyRelationships().size(), false);
}

StoredObject::~StoredObject() {
    // The registry entry is erased only when its weak handle has expired, so a live object
    // registered under the same ID meanwhile keeps its entry; with the context gone there is
    // nothing to do.
    if (auto context = context_.lock()) {
        auto found = context->registry_.find(id_);
        if (found != context->registry_.end() && found->second.expired()) {
            context->registry_.erase(found);
        }
    }
}

std::shared_ptr<ObjectContext> StoredObject::context() const {
    return state_ == State::Detached ? nullptr : context_.lock();
}

void StoredObject::expectState(std::initializer_list<State> allowed) const {
    bool found = std::find(allowed.begin(), allowed.end(), state_) != allowed.end();
    TERN_ASSERT(found && "An object state change that its state does not allow",
                "Store/StoredObject");
}

void StoredObject::markInserted() {
    expectState({State::Fault});
    state_ = State::Inserted;
}

void StoredObject::markLoaded() {
    expectState({State::Fault, State::Unchanged, State::Missing});
    state_ = State::Unchanged;
}

void StoredObject::markMissing() {
    expectState({State::Fault});
    state_ = State::Missing;
}

void StoredObject::markFault() {
    expectState({State::Unchanged, State::Missing});
    state_ = State::Fault;
}

void StoredObject::markUpdated() {
    expectState({State::Unchanged});
    state_ = State::Updated;
}

void StoredObject::markSaved() {
    expectState({State::Inserted, State::Updated});
    state_ = State::Unchanged;
}

void StoredObject::markDeleted() {
    expectState({State::Unchanged, State::Updated, State::Inserted});
    // A never-saved object has nothing left to save.
    state_ = state_ == State::Inserted ? State::Detached : State::Deleted;
}

void StoredObject::markDetached() {
    expectState({State::Deleted});
    state_ = State::Detached;
}

void StoredObject::markRemoved() {
    expectState({State::Fault, State::Unchanged, State::Updated, State::Deleted});
    // Only a fault becomes Missing, having no loaded values to keep; a loaded object leaves its
    // context altogether, and an Inserted one is rejected since it has no row to lose.
    state_ = state_ == State::Fault ? State::Missing : State::Detached;
}

std::shared_ptr<ObjectContext> StoredObject::liveContext() const {
    auto context = this->context();
    TERN_ASSERT(context && "The object has lost its context", "Store/StoredObject");
    return context;
}

std::vector<std::string> StoredObject::changedKeys() const {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < changedSinceSave_.size(); ++i) {
        if (changedSinceSave_[i]) {
            keys.push_back(entity_.propertyName(i));
        }
    }
    return keys;
}

bool StoredObject::load() {
    // A loaded object needs no work: the result is true for every state but Missing, Detached
    // included.
    if (state_ != State::Fault) {
        return state_ != State::Missing;
    }
    auto context = this->context();
    return context ? context->fireFault(*this) : false;
}

const AttributeDescription& StoredObject::attributeNamed(std::string_view key) const {
    const auto* attribute = entity_.attribute(key);
    TERN_ASSERT(attribute && "No attribute of that name", "Store/StoredObject");
    return *attribute;
}

const RelationshipDescription& StoredObject::relationshipNamed(std::string_view key,
                                                               bool toMany) const {
    const auto* relationship = entity_.relationship(key);
    TERN_ASSERT(
        relationship && relationship->toMany == toMany && "No relationship of that name and kind",
        "Store/StoredObject");
    return *relationship;
}

const Value& StoredObject::value(const AttributeDescription& attribute) {
    if (!load() && !attribute.optional) {
        // A row that vanished, or a fault whose context is gone: reads give the defaults.
        return attribute.defaultValue;
    }
    // A lazy attribute is fetched separately on its first read; without a context it stays as it
    // is in memory.
    if (attribute.lazy && !lazyLoaded_[attribute.index]) {
        if (auto context = this->context()) {
            context->loadLazy(*this, attribute);
        }
    }
    return attributes_[attribute.index];
}

const Value& StoredObject::value(std::string_view key) {
    return value(attributeNamed(key));
}

void StoredObject::setValue(const AttributeDescription& attribute, Value value) {
    TERN_ASSERT((value.isNil() ? attribute.optional : fitsType(value, attribute.type)) &&
                    "Value of the wrong type for the attribute",
                "Store/StoredObject");
    // Taken before anything changes, so a call on an object without a context asserts and leaves
    // its values untouched.
    auto context = liveContext();
    // Normalizing before the comparison makes an Int64 1 written to a Double attribute equal to a
    // stored 1.0, so it counts as no change.
    value = normalized(std::move(value), attribute.type);
    // Reading first loads a fault or lazy attribute, so the object has its values before it
    // changes and the comparison is against what is stored.
    const Value& current = this->value(attribute);
    // Equal values return here, so no change is recorded and the object's state stays as it was.
    if (current.isNil() == value.isNil() && current == value) {
        return;
    }
    attributes_[attribute.index] = std::move(value);
    // Marking the lazy attribute loaded keeps a later read from fetching the stored value over the
    // new one.
    lazyLoaded_[attribute.index] = true;
    context->noteChange(*this, attribute.index);
}

void StoredObject::setValue(std::string_view key, Value value) {
    setValue(attributeNamed(key), std::move(value));
}

bool StoredObject::isLoaded(const AttributeDescription& attribute) const {
    return attribute.lazy ? lazyLoaded_[attribute.index] : state_ != State::Fault;
}

ObjectID StoredObject::relatedID(const RelationshipDescription& relationship) {
    TERN_ASSERT(!relationship.toMany, "Store/StoredObject");
    // The result of load() is ignored: a Missing object, or a fault without a context, returns
    // whatever ID its slot holds.
    load();
    return toOnes_[relationship.slot];
}

std::shared_ptr<StoredObject> StoredObject::object(const RelationshipDescription& relationship) {
    ObjectID id = relatedID(relationship);
    // Uses the weak context rather than context(), so a Detached object whose context lives on
    // still resolves its destination.
    auto context = context_.lock();
    return id.isNull() || !context ? nullptr : context->objectWithID(id);
}

std::shared_ptr<StoredObject> StoredObject::object(std::string_view key) {
    return object(relationshipNamed(key, false));
}

void StoredObject::setObject(const RelationshipDescription& relationship,
                             const std::shared_ptr<StoredObject>& destination) {
    TERN_ASSERT(!relationship.toMany, "Store/StoredObject");
    liveContext()->setToOne(*this, relationship, destination);
}

void StoredObject::setObject(std::string_view key,
                             const std::shared_ptr<StoredObject>& destination) {
    setObject(relationshipNamed(key, false), destination);
}

const StoredObject::ObjectList& StoredObject::objects(const RelationshipDescription& relationship) {
    TERN_ASSERT(relationship.toMany, "Store/StoredObject");
    auto& members = toManys_[relationship.slot];
    if (!members) {
        auto context = this->context();
        // With no context, or once the row is gone, an empty list is cached so later reads do not
        // try to load again.
        if (!context || state_ == State::Missing) {
            members.emplace();
        } else {
            context->loadToMany(*this, relationship);
        }
    }
    return *members;
}

const StoredObject::ObjectList& StoredObject::objects(std::string_view key) {
    return objects(relationshipNamed(key, true));
}

bool StoredObject::isLoaded(const RelationshipDescription& relationship) const {
    return relationship.toMany ? toManys_[relationship.slot].has_value() : state_ != State::Fault;
}

void StoredObject::addObject(std::string_view key, const std::shared_ptr<StoredObject>& member) {
    const auto& relationship = relationshipNamed(key, true);
    // Adding is done from the member's side: setting its inverse to-one to this object lets the
    // context take it out of its previous owner's to-many and append it here.
    member->setObject(*relationship.inverse, shared_from_this());
}

void StoredObject::removeObject(std::string_view key, const std::shared_ptr<StoredObject>& member) {
    const auto& relationship = relationshipNamed(key, true);
    // Only a member that points here is unlinked; removing one that belongs elsewhere, or nowhere,
    // changes nothing.
    if (member->relatedID(*relationship.inverse) == id_) {
        member->setObject(*relationship.inverse, nullptr);
    }
}

void StoredObject::insertObject(std::string_view key, const std::shared_ptr<StoredObject>& member,
                                std::size_t index) {
    const auto& relationship = relationshipNamed(key, true);
    TERN_ASSERT(relationship.ordered, "Store/StoredObject");
    objects(relationship);
    // Joining through the inverse appends the member, then moveWithinOrdered moves it to index;
    // with three members, index 3 leaves it last.
    member->setObject(*relationship.inverse, shared_from_this());
    liveContext()->moveWithinOrdered(*this, relationship, member, index);
}

void StoredObject::setObjects(std::string_view key, const ObjectList& members) {
    const auto& relationship = relationshipNamed(key, true);
    TERN_ASSERT(relationship.ordered, "Store/StoredObject");
    // A copy, because unlinking members through their inverse changes the list that objects()
    // returns.
    ObjectList current = objects(relationship);
    // First unlinks members absent from the new list, then links each new member and places it at
    // position i, so the final order is that of members.
    for (const auto& member : current) {
        if (std::find(members.begin(), members.end(), member) == members.end()) {
            member->setObject(*relationship.inverse, nullptr);
        }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        members[i]->setObject(*relationship.inverse, shared_from_this());
        liveContext()->moveWithinOrdered(*this, relationship, members[i], i);
    }
}

}  // namespace Quillbox
