/*
 * Tracks stored objects for one store connection: which objects exist, what changed since the last
 * save, and what changed since the last notification. A registry of weak pointers maps each
 * ObjectID to its single live object. Loading is lazy: fireFault, loadLazy and loadToMany read
 * rows over connection_ when an object is first used. noteChange, setToOne and deleteRecursively
 * record edits into the inserted/updated/deleted sets and their pending twins, and
 * processPendingChanges turns the pending sets into the objects-did-change report. save writes
 * through ContextSaver, swaps temporary IDs for permanent ones and broadcasts; changes received
 * from other contexts are queued by receive and applied by applyStoreChanges on the context's own
 * thread.
 */
#include "store/ObjectContext.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>
#include <unordered_set>

#include "store/BatchDeletion.h"
#include "store/ContextFetcher.h"
#include "store/ContextSaver.h"
#include "store/EntityTable.h"
#include "store/Model.h"
#include "store/SerialWorker.h"
#include "store/StoreChanges.h"
#include "store/StoreConnection.h"
#include "store/StoreCoordinator.h"
#include "store/StoreSchema.h"
#include "tern/Assert.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteCacheScope.h"
#include "tern/sqlite/SQLiteStatement.h"
#include "tern/sqlite/SQLiteTransaction.h"

namespace Quillbox {

// The map has no useful iteration order, so the objects are copied out and ordered by
// changeSequence_. For example, objects with sequences 7, 3 and 5 come out as 3, 5, 7.
ObjectContext::ObjectList ObjectContext::ObjectSet::sorted() const {
    ObjectList list;
    list.reserve(objects.size());
    for (const auto& [raw, object] : objects) {
        list.push_back(object);
    }
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a->changeSequence_ < b->changeSequence_; });
    return list;
}

ObjectContext::ObjectContext(std::shared_ptr<StoreCoordinator> coordinator,
                             std::unique_ptr<StoreConnection> connection,
                             std::unique_ptr<SerialWorker> worker)
    : coordinator_(std::move(coordinator)),
      connection_(std::move(connection)),
      worker_(std::move(worker)) {
    // Without a worker, checkThread compares against the constructing thread from then on.
    if (!worker_) {
        ownerThread_ = std::this_thread::get_id();
    }
}

ObjectContext::~ObjectContext() {
    if (!worker_) {
        return;
    }
    // Here connection_ is not recycled; it is destroyed along with the context.
    if (worker_->isCurrentThread()) {
        // The last handle went inside one of its own blocks: the worker cannot be handed on.
        worker_.reset();
        return;
    }
    // Queued blocks finish before the connection and worker serve another context.
    worker_->postAndWait([] {});
    coordinator_->recycle(std::move(connection_), std::move(worker_));
}

const Model& ObjectContext::model() const {
    return coordinator_->model();
}

// A background context is bound to its worker's thread and a main context to ownerThread_. The
// check is an assertion, not a thrown error.
void ObjectContext::checkThread() const {
    bool onOwnThread =
        worker_ ? worker_->isCurrentThread() : std::this_thread::get_id() == ownerThread_;
    TERN_ASSERT(onOwnThread && "A context is used on a thread not its own", "Store/ObjectContext");
}

// Throws for a name the model lacks, so insert, storedAbsentCount and deleteObjects fail before
// touching the store.
const EntityDescription& ObjectContext::entityNamed(std::string_view name) const {
    const auto* entity = model().entity(name);
    if (!entity) {
        throw Tern::Error("The store has no entity named '" + std::string(name) + "'");
    }
    return *entity;
}

// The registry holds weak pointers, so it never keeps an object alive. A live entry is reused; an
// absent or expired one is replaced by a fresh object built with this ID. That is how the same row
// yields the same object for as long as something holds it.
ObjectContext::ObjectPtr ObjectContext::registerObject(const ObjectID& id) {
    auto found = registry_.find(id);
    if (found != registry_.end()) {
        if (auto object = found->second.lock()) {
            return object;
        }
    }
    auto object = id.entity()->makeObject(ObjectInit(*id.entity(), id, weak_from_this()));
    registry_[id] = object;
    return object;
}

// A new object has no row, so every attribute gets its default and is flagged lazily loaded, and
// every to-many slot is set to an empty list. This keeps loadLazy and loadToMany from ever
// querying the store with a temporary key. awakeFromInsert runs only after registration, so any
// change it makes reaches noteChange while the state is already Inserted.
ObjectContext::ObjectPtr ObjectContext::insert(std::string_view entityName) {
    checkThread();
    const auto& entity = entityNamed(entityName);
    ObjectID id = ObjectID::temporary(coordinator_->identity(), entity);
    auto object = entity.makeObject(ObjectInit(entity, id, weak_from_this()));
    object->markInserted();
    for (const auto& attribute : entity.attributes()) {
        object->attributes_[attribute.index] = attribute.defaultValue;
        object->lazyLoaded_[attribute.index] = true;
    }
    for (auto& members : object->toManys_) {
        members.emplace();
    }
    object->changeSequence_ = nextChangeSequence_++;
    registry_[id] = object;
    inserted_.add(object);
    pendingInserted_.add(object);
    object->awakeFromInsert();
    schedulePendingChanges();
    return object;
}

ObjectContext::ObjectList ObjectContext::fetch(const FetchRequest& request) {
    checkThread();
    return ContextFetcher(*this, request).fetch();
}

std::vector<ObjectID> ObjectContext::fetchIDs(const FetchRequest& request) {
    checkThread();
    return ContextFetcher(*this, request).fetchIDs();
}

std::size_t ObjectContext::count(const FetchRequest& request) {
    checkThread();
    return ContextFetcher(*this, request).count();
}

// Reads a single _metadata row whose key StoreSchema derives from the entity and attribute. If no
// row is found, the count stays empty and the call throws rather than returning zero.
std::int64_t ObjectContext::storedAbsentCount(const std::string& entityName,
                                              const std::string& key) {
    checkThread();
    auto& select = connection_->statement("SELECT \"value\" FROM \"_metadata\" WHERE \"key\" = ?1");
    select.bindText(1, StoreSchema::absentCountKey(entityNamed(entityName), key));
    std::optional<std::int64_t> count;
    select.execute([&](const Tern::SQLiteRow& row, bool&) { count = row.int64(0); });
    if (!count) {
        throw Tern::Error("The store keeps no count of " + entityName + " without " + key);
    }
    return *count;
}

// A temporary ID belongs only to the identity object that issued it, so the comparison is by
// pointer, and such an ID is only ever looked up, never created. A permanent ID is compared by
// uuid and rebuilt with this context's identity and entity description, so its registry key equals
// the ones this context makes itself.
ObjectContext::ObjectPtr ObjectContext::objectWithID(const ObjectID& id) {
    if (id.isNull() || !id.store()) {
        return nullptr;
    }
    const auto& identity = coordinator_->identity();
    if (id.isTemporary()) {
        if (id.store() != identity.get()) {
            return nullptr;
        }
        auto found = registry_.find(id);
        return found == registry_.end() ? nullptr : found->second.lock();
    }
    if (id.store()->uuid != identity->uuid) {
        return nullptr;
    }
    const auto* entity = model().entity(id.entity()->name());
    if (!entity) {
        return nullptr;
    }
    return registerObject(ObjectID::permanent(identity, *entity, id.key()));
}

// load() reports false when the row is gone (fireFault marks the object Missing), so both deleted
// and vanished objects yield null.
ObjectContext::ObjectPtr ObjectContext::existingObjectWithID(const ObjectID& id) {
    checkThread();
    auto object = objectWithID(id);
    if (!object || object->isDeleted() || !object->load()) {
        return nullptr;
    }
    return object;
}

// Accepts scheme, store uuid, entity name, then 'p' or 't' followed by digits; a 't' reference
// also needs this identity's session and a dash first. For example, ".../<entity>/p42" gives
// permanent key 42, while ".../<entity>/t<session>-7" gives temporary key 7 only within this
// session.
ObjectID ObjectContext::objectIDForURI(std::string_view uri) const {
    const std::string_view scheme = "x-quillbox://";
    const auto& identity = coordinator_->identity();
    if (uri.substr(0, scheme.size()) != scheme) {
        return {};
    }
    uri.remove_prefix(scheme.size());
    std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos || uri.substr(0, slash) != identity->uuid) {
        return {};
    }
    uri.remove_prefix(slash + 1);
    slash = uri.find('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    const auto* entity = model().entity(uri.substr(0, slash));
    std::string_view reference = uri.substr(slash + 1);
    // A reference of fewer than two characters has no digits after its 'p' or 't'.
    if (!entity || reference.size() < 2) {
        return {};
    }
    bool temporary = reference[0] == 't';
    if (reference[0] != 'p' && !temporary) {
        return {};
    }
    reference.remove_prefix(1);
    if (temporary) {
        std::string session = identity->session + "-";
        if (reference.substr(0, session.size()) != session) {
            return {};
        }
        reference.remove_prefix(session.size());
    }
    // Eighteen digits at most keeps stoll within range: 999,999,999,999,999,999 is below the int64
    // maximum of about 9.22e18. Rejecting anything that is not a digit rules out signs, spaces and
    // an empty key.
    if (reference.empty() || reference.size() > 18 ||
        reference.find_first_not_of("0123456789") != std::string_view::npos) {
        return {};
    }
    std::int64_t key = std::stoll(std::string(reference));
    return ObjectID(identity, entity, key, temporary);
}

// Only this context's unchanged objects are touched. With mergeChanges the fault fires at once, so
// the values are re-read from the store right away.
void ObjectContext::refresh(const ObjectPtr& object, bool mergeChanges) {
    checkThread();
    if (!object || object->context().get() != this || object->hasChanges()) {
        return;
    }
    turnIntoFault(*object);
    if (mergeChanges) {
        fireFault(*object);
    }
}

// Once the flags are cleared, every value, lazy attribute and to-one reloads on next use.
// didTurnIntoFault runs after the object is already empty.
void ObjectContext::turnIntoFault(StoredObject& object) {
    // A fault can hold to-many members, loaded on their own: they go too.
    for (auto& members : object.toManys_) {
        members.reset();
    }
    if (object.isFault()) {
        return;
    }
    object.markFault();
    std::fill(object.changedSinceSave_.begin(), object.changedSinceSave_.end(), false);
    std::fill(object.attributes_.begin(), object.attributes_.end(), Value());
    std::fill(object.lazyLoaded_.begin(), object.lazyLoaded_.end(), false);
    std::fill(object.toOnes_.begin(), object.toOnes_.end(), ObjectID());
    object.didTurnIntoFault();
}

// A loaded object reports true unless it is Missing. A fault reads its row by _id; when no row is
// found it becomes Missing and returns false, which load() and existingObjectWithID rely on.
bool ObjectContext::fireFault(StoredObject& object) {
    if (!object.isFault()) {
        return object.state_ != StoredObject::State::Missing;
    }
    const auto& entity = object.entity();
    auto& statement =
        connection_->statement("SELECT " + EntityTable::selectList(entity, "t0") + " FROM " +
                               EntityTable::table(entity) + " t0 WHERE t0.\"_id\" = ?1");
    statement.bindInt64(1, object.id_.key());
    std::optional<EntityTable::Row> found;
    statement.execute([&](const Tern::SQLiteRow& row, bool&) {
        found = EntityTable::readRow(row, entity, coordinator_->identity());
    });
    if (!found) {
        object.markMissing();
        return false;
    }
    applyRow(object, std::move(found->attributes), std::move(found->toOnes));
    return true;
}

// Lazy attributes are skipped because their values come from loadLazy. The row vectors are indexed
// by attribute index and relationship slot, the same layout as the object.
void ObjectContext::applyRow(StoredObject& object, std::vector<Value> attributes,
                             std::vector<ObjectID> toOnes) {
    // What the object changed and has not saved wins over what the store holds.
    if (object.hasChanges()) {
        return;
    }
    for (const auto& attribute : object.entity().attributes()) {
        if (!attribute.lazy) {
            object.attributes_[attribute.index] = std::move(attributes[attribute.index]);
        }
    }
    object.toOnes_ = std::move(toOnes);
    object.markLoaded();
}

// The flag is set first, so a missing side row is never queried again. Temporary and Missing
// objects have no stored row. When no side row exists, the attribute is set to an empty Value.
void ObjectContext::loadLazy(StoredObject& object, const AttributeDescription& attribute) {
    object.lazyLoaded_[attribute.index] = true;
    if (object.id_.isTemporary() || object.state_ == StoredObject::State::Missing) {
        return;
    }
    auto& statement = connection_->statement("SELECT \"value\" FROM " +
                                             EntityTable::lazyTable(object.entity(), attribute) +
                                             " WHERE \"_owner\" = ?1");
    statement.bindInt64(1, object.id_.key());
    Value value;
    statement.execute([&](const Tern::SQLiteRow& row, bool&) {
        value = EntityTable::readValue(row, 0, AttributeType::Binary);
    });
    object.attributes_[attribute.index] = std::move(value);
}

// A cached list is returned as it is. Otherwise the list is built from destination rows whose
// inverse column holds the owner's key, ordered by the order column (if the relationship is
// ordered) and then _id. Inserted owners already have lists, so this query only runs for saved
// owners.
StoredObject::ObjectList& ObjectContext::loadToMany(StoredObject& owner,
                                                    const RelationshipDescription& relationship) {
    auto& members = owner.toManys_[relationship.slot];
    if (members) {
        return *members;
    }
    const auto& destination = *relationship.destination;
    const auto& inverse = *relationship.inverse;
    std::string order = relationship.ordered ? EntityTable::orderColumn(inverse) + ", " : "";
    auto& statement = connection_->statement(
        "SELECT \"_id\" FROM " + EntityTable::table(destination) + " WHERE " +
        EntityTable::column(inverse) + " = ?1 ORDER BY " + order + "\"_id\"");
    statement.bindInt64(1, owner.id_.key());
    std::vector<std::int64_t> rowIDs;
    statement.execute([&](const Tern::SQLiteRow& row, bool&) { rowIDs.push_back(row.int64(0)); });

    // For example, with stored members 3 and 5, unsaved work that moved 5 to another owner and
    // pointed new object t1 here gives the list [3, t1].
    ObjectList list;
    list.reserve(rowIDs.size());
    for (auto rowID : rowIDs) {
        list.push_back(
            registerObject(ObjectID::permanent(coordinator_->identity(), destination, rowID)));
    }
    // What this context changed but has not saved yet.
    std::unordered_set<const StoredObject*> present;
    for (const auto& member : list) {
        present.insert(member.get());
    }
    std::vector<ObjectPtr> joined;
    std::unordered_set<const StoredObject*> left;
    // deleted_ is scanned too, so a member deleted in memory counts as not belonging and is
    // dropped from the stored rows.
    for (const auto* set : {&inserted_, &updated_, &deleted_}) {
        for (const auto& [raw, member] : set->objects) {
            if (&member->entity() != &destination) {
                continue;
            }
            bool belongs = !member->isDeleted() && member->toOnes_[inverse.slot] == owner.id_;
            if (belongs && !present.count(raw)) {
                joined.push_back(member);
            } else if (!belongs && present.count(raw)) {
                left.insert(raw);
            }
        }
    }
    if (!left.empty()) {
        std::erase_if(list, [&](const ObjectPtr& member) { return left.count(member.get()); });
    }
    // Joined members are appended in the order setToOne attached them, as recorded in
    // appendSequence_.
    std::sort(joined.begin(), joined.end(),
              [](const auto& a, const auto& b) { return a->appendSequence_ < b->appendSequence_; });
    list.insert(list.end(), joined.begin(), joined.end());
    members = std::move(list);
    return *members;
}

// Inserted and Deleted objects keep their state and only trigger a report. An unchanged object
// becomes Updated once and takes its change sequence at that moment; every later change only
// re-adds it to pendingUpdated_. shared_from_this requires the object to be owned by a shared_ptr.
void ObjectContext::noteChange(StoredObject& object, std::size_t propertyIndex) {
    // Loading after the change would have to leave out what changed: load first.
    fireFault(object);
    object.changedSinceSave_[propertyIndex] = true;
    object.changedSinceProcessing_[propertyIndex] = true;
    if (object.state_ != StoredObject::State::Unchanged &&
        object.state_ != StoredObject::State::Updated) {
        schedulePendingChanges();
        return;
    }
    auto handle = object.shared_from_this();
    if (!object.isUpdated()) {
        object.markUpdated();
        object.changeSequence_ = nextChangeSequence_++;
        updated_.add(handle);
    }
    pendingUpdated_.add(handle);
    schedulePendingChanges();
}

// Loading first makes oldID the stored value, so setting the current destination again notes
// nothing. Only to-many lists already in memory are edited; unloaded ones pick up the change later
// from the to-ones in loadToMany. The previous owner is not noted if it is deleted.
void ObjectContext::setToOne(StoredObject& object, const RelationshipDescription& relationship,
                             const ObjectPtr& destination) {
    checkThread();
    TERN_ASSERT((!destination || (&destination->entity() == relationship.destination &&
                                  destination->context().get() == this)) &&
                    "Destination of another entity or context",
                "Store/ObjectContext");
    object.load();
    ObjectID newID = destination ? destination->id_ : ObjectID();
    ObjectID oldID = object.toOnes_[relationship.slot];
    if (oldID == newID) {
        return;
    }
    auto self = object.shared_from_this();
    if (const auto* inverse = relationship.inverse) {
        if (auto previous = objectWithID(oldID)) {
            if (auto& members = previous->toManys_[inverse->slot]) {
                std::erase(*members, self);
            }
            if (!previous->isDeleted()) {
                noteChange(*previous, inverse->index);
            }
        }
        if (destination) {
            if (auto& members = destination->toManys_[inverse->slot]) {
                members->push_back(self);
            }
            noteChange(*destination, inverse->index);
            object.appendSequence_ = nextChangeSequence_++;
        }
    }
    object.toOnes_[relationship.slot] = newID;
    noteChange(object, relationship.index);
}

// The index is clamped after the erase. For example, moving a to index 5 in [a, b, c] gives [b, c,
// a]. orderRewritten_ tells the save to rewrite the order, and save clears it.
void ObjectContext::moveWithinOrdered(StoredObject& owner,
                                      const RelationshipDescription& relationship,
                                      const ObjectPtr& member, std::size_t index) {
    auto& members = loadToMany(owner, relationship);
    auto found = std::find(members.begin(), members.end(), member);
    TERN_ASSERT(found != members.end(), "Store/ObjectContext");
    members.erase(found);
    members.insert(members.begin() + std::min(index, members.size()), member);
    owner.orderRewritten_[relationship.slot] = true;
    noteChange(owner, relationship.index);
}

void ObjectContext::deleteObject(const ObjectPtr& object) {
    checkThread();
    TERN_ASSERT(object && object->context().get() == this, "Store/ObjectContext");
    deleteRecursively(object);
}

// An object that is already deleted, or whose row is gone, is skipped; this also ends cascades
// that loop back on themselves. This object's Deny rules are checked before it is marked.
void ObjectContext::deleteRecursively(const ObjectPtr& object) {
    if (object->isDeleted() || !object->load()) {
        return;
    }
    const auto& entity = object->entity();
    for (const auto& relationship : entity.relationships()) {
        if (relationship.deleteRule != DeleteRule::Deny) {
            continue;
        }
        bool empty = relationship.toMany ? loadToMany(*object, relationship).empty()
                                         : object->toOnes_[relationship.slot].isNull();
        if (!empty) {
            throw Tern::Error("Can't delete the " + entity.name() + ": its '" + relationship.name +
                              "' is not empty");
        }
    }
    object->prepareForDeletion();
    // An inserted object that listeners have not yet heard of simply disappears. One already
    // reported as inserted is reported as deleted.
    if (object->isInserted()) {
        object->markDeleted();
        registry_.erase(object->id_);
        inserted_.remove(object.get());
        if (pendingInserted_.contains(object.get())) {
            pendingInserted_.remove(object.get());
        } else {
            pendingDeleted_.add(object);
        }
    } else {
        object->markDeleted();
        updated_.remove(object.get());
        pendingUpdated_.remove(object.get());
        object->changeSequence_ = nextChangeSequence_++;
        deleted_.add(object);
        pendingDeleted_.add(object);
    }

    for (const auto& relationship : entity.relationships()) {
        if (relationship.toMany) {
            // A copy, because setToOne and nested deletions erase entries from the owner's loaded
            // list while it is being walked.
            ObjectList members = loadToMany(*object, relationship);
            for (const auto& member : members) {
                if (relationship.deleteRule == DeleteRule::Cascade) {
                    deleteRecursively(member);
                } else if (relationship.deleteRule == DeleteRule::Nullify && !member->isDeleted()) {
                    setToOne(*member, *relationship.inverse, nullptr);
                }
            }
            continue;
        }
        // For a to-one, Nullify only detaches the deleted object from the destination's loaded
        // to-many list. The deleted object keeps its own to-one.
        auto destination = objectWithID(object->toOnes_[relationship.slot]);
        if (!destination) {
            continue;
        }
        if (relationship.deleteRule == DeleteRule::Cascade) {
            deleteRecursively(destination);
        } else if (relationship.deleteRule == DeleteRule::Nullify && relationship.inverse) {
            if (auto& members = destination->toManys_[relationship.inverse->slot]) {
                std::erase(*members, object);
            }
            if (!destination->isDeleted()) {
                noteChange(*destination, relationship.inverse->index);
            }
        }
    }
    schedulePendingChanges();
}

// One request per turn: processPendingChanges clears the flag. The block holds only a weak
// pointer, so a queued request does not keep the context alive. Without a scheduler nothing
// happens until the next processPendingChanges or save.
void ObjectContext::schedulePendingChanges() {
    if (!scheduler_ || processingScheduled_) {
        return;
    }
    processingScheduled_ = true;
    scheduler_([weak = weak_from_this()] {
        if (auto context = weak.lock()) {
            context->processPendingChanges();
        }
    });
}

// Only the inbox is locked, since this may run on any thread. The first arrival schedules a merge,
// and later ones join the same batch until mergeReceived clears the flag. A worker is preferred
// over the scheduler; with neither, the inbox waits for the next processPendingChanges.
void ObjectContext::receive(std::shared_ptr<const StoreChanges> changes) {
    {
        std::lock_guard lock(inboxMutex_);
        inbox_.push_back(std::move(changes));
        if (mergeScheduled_) {
            return;
        }
        mergeScheduled_ = true;
    }
    auto merge = [weak = weak_from_this()] {
        if (auto context = weak.lock()) {
            context->processPendingChanges();
        }
    };
    if (worker_) {
        worker_->post(merge);
    } else if (scheduler_) {
        scheduler_(merge);
    }
}

// Removes the object from all six sets, so neither save nor the next report mentions it.
void ObjectContext::forgetChanges(StoredObject& object) {
    for (auto* set : {&inserted_, &updated_, &deleted_, &pendingInserted_, &pendingUpdated_,
                      &pendingDeleted_}) {
        set->remove(&object);
    }
}

// The inbox is swapped out under the lock and applied outside it, so receive is not held up by the
// merge. A change arriving after the swap schedules a new merge.
void ObjectContext::mergeReceived(ContextChanges& report) {
    std::vector<std::shared_ptr<const StoreChanges>> received;
    {
        std::lock_guard lock(inboxMutex_);
        received.swap(inbox_);
        mergeScheduled_ = false;
    }
    for (const auto& changes : received) {
        applyStoreChanges(*changes, report, true);
    }
}

// IDs this context has not registered are reported as IDs. A registered object appears at most
// once in report.updated, however many batches name it, and its keys from each batch are appended.
void ObjectContext::applyStoreChanges(const StoreChanges& changes, ContextChanges& report,
                                      bool notifyRemovals) {
    auto registered = [&](const ObjectID& id) -> ObjectPtr {
        auto found = registry_.find(id);
        return found == registry_.end() ? nullptr : found->second.lock();
    };
    report.insertedIDs.insert(report.insertedIDs.end(), changes.inserted.begin(),
                              changes.inserted.end());
    for (const auto& id : changes.updated) {
        auto keys = changes.changedKeys.find(id);
        auto object = registered(id);
        if (!object) {
            report.updatedIDs.push_back(id);
            if (keys != changes.changedKeys.end()) {
                report.changedKeysOfIDs[id] = keys->second;
            }
            continue;
        }
        if (object->isDeleted()) {
            continue;
        }
        // Unsaved changes here win; an unchanged object reads the new values when next used.
        if (!object->hasChanges()) {
            turnIntoFault(*object);
        }
        auto [reported, fresh] = report.changedKeys.try_emplace(object.get());
        if (keys != changes.changedKeys.end()) {
            reported->second.insert(reported->second.end(), keys->second.begin(),
                                    keys->second.end());
        }
        if (fresh) {
            report.updated.push_back(object);
        }
    }
    // Missing and Detached objects are already gone here. willBeRemoved is skipped for faults and
    // when notifyRemovals is false; deleteObjects passes false because it already called
    // willBeRemoved before the rows went.
    for (const auto& id : changes.deleted) {
        auto object = registered(id);
        if (!object) {
            report.deletedIDs.push_back(id);
            continue;
        }
        if (object->state() == StoredObject::State::Missing ||
            object->state() == StoredObject::State::Detached) {
            continue;
        }
        if (notifyRemovals && !object->isFault()) {
            object->willBeRemoved();
        }
        forgetChanges(*object);
        object->markRemoved();
        registry_.erase(id);
        report.deleted.push_back(object);
    }
    // An object updated and then deleted by later saves is reported once, as deleted.
    std::erase_if(report.updated, [&](const ObjectPtr& object) {
        if (!object->isDeleted()) {
            return false;
        }
        report.changedKeys.erase(object.get());
        return true;
    });
}

// Pending notifications are sent first, so the chunk reports that follow contain only this
// deletion.
std::size_t ObjectContext::deleteObjects(const FetchRequest& request) {
    checkThread();
    if (hasChanges()) {
        throw Tern::Error("Can't delete by a request while the context has unsaved changes");
    }
    processPendingChanges();
    const auto& entity = entityNamed(request.entityName);
    const auto& options = coordinator_->options_;
    auto& database = connection_->database();
    // Measured at 100,000 clippings: 128 MiB made deleting most of them three times faster.
    Tern::SQLiteCacheScope cache(database, 128 * 1024);

    // The rows the request names, chosen once; the chunks then delete them in row ID order.
    const std::string chosen = "temp.\"_chosen_for_deletion\"";
    // The table lives on this connection and is reused by later calls; the DELETE clears rows left
    // by an earlier call that threw.
    database.exec("CREATE TEMP TABLE IF NOT EXISTS " + chosen + " (\"id\" INTEGER PRIMARY KEY)");
    database.exec("DELETE FROM " + chosen);
    {
        std::vector<Value> parameters;
        auto& choose = connection_->statement(
            "INSERT INTO " + chosen + " " + ContextFetcher(*this, request).rowIDQuery(parameters));
        StoreConnection::bindAll(choose, parameters);
        choose.execute();
    }
    auto& chunkEnd = connection_->statement("SELECT \"id\" FROM " + chosen +
                                            " ORDER BY \"id\" LIMIT 1 OFFSET ?1");
    // Rows that another connection deleted after they were chosen are left out.
    const std::string chunk = "SELECT c.\"id\" FROM " + chosen + " c JOIN " +
                              EntityTable::table(entity) +
                              " t ON t.\"_id\" = c.\"id\" WHERE c.\"id\" <= ?1";
    // At least one row per chunk, so the OFFSET below is never negative.
    const std::size_t rowsPerChunk = std::max<std::size_t>(options.batchDeletionChunkRows, 1);
    auto& anyLeft = connection_->statement("SELECT 1 FROM " + chosen + " LIMIT 1");
    auto rowsLeft = [&] {
        bool left = false;
        anyLeft.execute([&](const Tern::SQLiteRow&, bool&) { left = true; });
        return left;
    };

    std::size_t deleted = 0;
    for (bool more = rowsLeft(); more;) {
        std::int64_t last = std::numeric_limits<std::int64_t>::max();
        // OFFSET rowsPerChunk - 1 finds the chunk's last ID. For example, with 1,200 chosen rows
        // and 500 per chunk, the first two chunks end at the 500th and 1,000th IDs. The third
        // finds no row, so last stays at the int64 maximum and the chunk takes the remaining 200.
        chunkEnd.bindInt64(1, static_cast<std::int64_t>(rowsPerChunk) - 1);
        chunkEnd.execute([&](const Tern::SQLiteRow& row, bool&) { last = row.int64(0); });

        auto changes = std::make_shared<StoreChanges>();
        {
            Tern::SQLiteTransaction transaction(database);
            BatchDeletion deletion(*connection_, coordinator_->identity());
            *changes = deletion.collect(entity, chunk, {Value(last)});
            // Loaded objects hear of it while their rows still exist.
            for (const auto& id : changes->deleted) {
                auto found = registry_.find(id);
                auto object = found == registry_.end() ? nullptr : found->second.lock();
                if (object && !object->isFault()) {
                    object->willBeRemoved();
                }
            }
            deletion.execute();
            auto& done = connection_->statement("DELETE FROM " + chosen + " WHERE \"id\" <= ?1");
            done.bindInt64(1, last);
            done.execute();
            transaction.commit();
        }
        // Checked before the report, so the pause and the callback happen only between chunks,
        // never after the last one.
        more = rowsLeft();
        // Only objects of the request's entity are counted; objects removed by cascade are not.
        deleted += std::count_if(changes->deleted.begin(), changes->deleted.end(),
                                 [&](const ObjectID& id) { return id.entity() == &entity; });
        ContextChanges report;
        applyStoreChanges(*changes, report, false);
        coordinator_->broadcast(this, changes);
        if (!report.isEmpty()) {
            objectsDidChange_(report);
        }
        if (more) {
            if (options.betweenBatchDeletionChunks) {
                options.betweenBatchDeletionChunks();
            }
            // Other connections' writers wait in their busy handlers and try again within the
            // pause.
            std::this_thread::sleep_for(options.batchDeletionPause);
        }
    }
    // Runs once, after every chunk has been committed.
    coordinator_->forgetDeletedSearchRows(*connection_);
    return deleted;
}

// The flag is cleared first, so a change made by a slot schedules a new turn. Merged changes from
// other contexts and local ones go into the same report, and when both are empty no signal is
// sent.
void ObjectContext::processPendingChanges() {
    checkThread();
    processingScheduled_ = false;
    ContextChanges changes;
    mergeReceived(changes);
    if (pendingInserted_.empty() && pendingUpdated_.empty() && pendingDeleted_.empty() &&
        changes.isEmpty()) {
        return;
    }
    auto sortedInto = [](const ObjectSet& set, ObjectList& list) {
        auto sorted = set.sorted();
        list.insert(list.end(), sorted.begin(), sorted.end());
    };
    sortedInto(pendingInserted_, changes.inserted);
    sortedInto(pendingDeleted_, changes.deleted);
    for (const auto& object : pendingUpdated_.sorted()) {
        // An object updated and then deleted is no longer Updated, so it is reported only as
        // deleted.
        if (!object->isUpdated()) {
            continue;
        }
        // Also changed by another context: reported once, with the keys of both.
        auto [keys, fresh] = changes.changedKeys.try_emplace(object.get());
        for (std::size_t i = 0; i < object->changedSinceProcessing_.size(); ++i) {
            if (object->changedSinceProcessing_[i]) {
                keys->second.push_back(object->entity().propertyName(i));
            }
        }
        if (fresh) {
            changes.updated.push_back(object);
        }
    }
    // Clearing the flags of reported objects makes the next report list only keys that change
    // after this one.
    for (const auto* list : {&changes.inserted, &changes.updated, &changes.deleted}) {
        for (const auto& object : *list) {
            std::fill(object->changedSinceProcessing_.begin(),
                      object->changedSinceProcessing_.end(), false);
        }
    }
    pendingInserted_ = {};
    pendingUpdated_ = {};
    pendingDeleted_ = {};
    objectsDidChange_(changes);
}

// Turns the saved objects into IDs for other contexts. It runs after save has made the IDs
// permanent.
std::shared_ptr<const StoreChanges> ObjectContext::storeChangesOf(const ContextChanges& saved) {
    auto changes = std::make_shared<StoreChanges>();
    for (const auto& object : saved.inserted) {
        changes->inserted.push_back(object->objectID());
    }
    for (const auto& object : saved.updated) {
        changes->updated.push_back(object->objectID());
        changes->changedKeys[object->objectID()] = saved.keysChanged(*object);
    }
    for (const auto& object : saved.deleted) {
        changes->deleted.push_back(object->objectID());
    }
    return changes;
}

// Pending changes are processed before willSave, so slots see a current report. They are processed
// again afterwards because slots may change objects, and may even undo every change.
void ObjectContext::save() {
    checkThread();
    processPendingChanges();
    if (!hasChanges()) {
        return;
    }
    willSave_(*this);
    processPendingChanges();
    if (!hasChanges()) {
        return;
    }
    ContextSaver saver(*this);
    // In-memory state is updated only after write returns, so a throw here leaves every set and ID
    // as it was. rowIDs maps each temporary ID to its new row ID.
    ContextSaver::RowIDs rowIDs = saver.write();

    ContextChanges changes;
    changes.inserted = inserted_.sorted();
    changes.updated = updated_.sorted();
    changes.deleted = deleted_.sorted();
    const auto& identity = coordinator_->identity();
    // A temporary ID that the save gave no row becomes the null ID.
    auto permanent = [&](const ObjectID& id) {
        if (!id.isTemporary()) {
            return id;
        }
        auto found = rowIDs.find(id);
        return found == rowIDs.end() ? ObjectID()
                                     : ObjectID::permanent(identity, *id.entity(), found->second);
    };
    // The registry is keyed by ID, so each inserted object is re-filed under its permanent ID.
    for (const auto& object : changes.inserted) {
        registry_.erase(object->id_);
        object->id_ = permanent(object->id_);
        registry_[object->id_] = object;
        object->markSaved();
    }
    for (const auto* list : {&changes.inserted, &changes.updated}) {
        for (const auto& object : *list) {
            // To-ones are rewritten so that no saved object keeps pointing at a temporary ID.
            for (auto& id : object->toOnes_) {
                id = permanent(id);
            }
            if (list == &changes.updated) {
                // Captured before the changed flags are cleared on the next lines.
                changes.changedKeys[object.get()] = object->changedKeys();
            }
            std::fill(object->changedSinceSave_.begin(), object->changedSinceSave_.end(), false);
            std::fill(object->orderRewritten_.begin(), object->orderRewritten_.end(), false);
            if (object->isUpdated()) {
                object->markSaved();
            }
        }
    }
    for (const auto& object : changes.deleted) {
        registry_.erase(object->id_);
        object->markDetached();
    }
    inserted_ = {};
    updated_ = {};
    deleted_ = {};
    // Other contexts are told before didSave slots run.
    coordinator_->broadcast(this, storeChangesOf(changes));
    didSave_(changes);
}

// Only unsaved work counts; changes that have not yet been reported do not.
bool ObjectContext::hasChanges() const {
    return !inserted_.empty() || !updated_.empty() || !deleted_.empty();
}

ObjectContext::ObjectList ObjectContext::insertedObjects() const {
    return inserted_.sorted();
}
ObjectContext::ObjectList ObjectContext::updatedObjects() const {
    return updated_.sorted();
}
ObjectContext::ObjectList ObjectContext::deletedObjects() const {
    return deleted_.sorted();
}

// A main context runs the block inline, on the caller's thread. A background context queues it on
// its worker.
void ObjectContext::perform(std::function<void()> block) {
    if (worker_) {
        worker_->post(std::move(block));
    } else {
        block();
    }
}

void ObjectContext::performAndWait(const std::function<void()>& block) {
    if (worker_) {
        worker_->postAndWait(block);
    } else {
        block();
    }
}

}  // namespace Quillbox
