// ObjectContext: a scratch pad of stored objects over one connection to a store: it fetches,
// inserts, changes and deletes objects and saves them in one transaction.
//
// Identity: one object per object ID in a context; fetching a row twice gives the same object.
// Fetches and counts see the context's unsaved work: its inserts, changes and deletions (objects
// with unsaved changes, or whose related objects along the request's key paths have some, are
// judged in memory; all others by SQL).
//
// Notifications (Boost.Signals2; slots must not throw):
//   objectsDidChange  the inserts, updates (with changed keys) and deletions since the last one;
//                     sent by processPendingChanges(), which save() calls first. A context given a
//                     scheduler asks it to run processPendingChanges() once after the first change
//                     of a turn (the store stack passes its run loop's post); without one, changes
//                     are reported at the next processPendingChanges() or save().
//   willSave          before a save writes anything; slots may still change objects.
//   didSave           after the save committed and inserted objects got permanent IDs.
//
// Changes saved by other contexts of the coordinator are merged on this context's own thread: a
// background context merges them on its worker, a context with a scheduler asks it to run
// processPendingChanges(), and one without merges them at its next processPendingChanges() or
// save(). A merge turns loaded objects that another context updated back into faults (objects with
// unsaved changes keep them), makes objects another context deleted Detached (calling their
// willBeRemoved(), never their delete rules, which the other context ran), and reports all of it in
// the next objects-did-change, with IDs for objects this context has not registered.
//
// Threads: a main context is used on the thread that made it. A background context has its own
// connection and worker thread: use it and its objects only inside perform / performAndWait.
// receive() is the one function that any thread may call.
// Errors: store failures are thrown as Tern::Error; a failed save changes nothing in memory, so the
// same changes are saved by the next save.
#pragma once

#include <boost/signals2/signal.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "store/ContextChanges.h"
#include "store/FetchRequest.h"
#include "store/ObjectID.h"
#include "store/StoredObject.h"

namespace Quillbox {

class Model;
class NotificationCenter;
class SerialWorker;
class StoreConnection;
class StoreCoordinator;
struct StoreChanges;

class ObjectContext : public std::enable_shared_from_this<ObjectContext> {
  public:
    using ObjectPtr = std::shared_ptr<StoredObject>;
    using ObjectList = std::vector<ObjectPtr>;
    using Scheduler = std::function<void(std::function<void()>)>;

    ~ObjectContext();
    ObjectContext(const ObjectContext&) = delete;
    ObjectContext& operator=(const ObjectContext&) = delete;

    const std::shared_ptr<StoreCoordinator>& coordinator() const { return coordinator_; }
    const Model& model() const;

    // Inserts a new object of the entity; it has a temporary ID until saved.
    ObjectPtr insert(std::string_view entityName);
    template <class T>
    std::shared_ptr<T> insert(std::string_view entityName) {
        return std::dynamic_pointer_cast<T>(insert(entityName));
    }

    // Runs the object's prepareForDeletion, then its delete rules (cascading to other objects).
    // Throws a Tern::Error, changing nothing, when a Deny rule forbids the deletion.
    void deleteObject(const ObjectPtr& object);

    // Deletes the objects the request matches (within its order, offset and limit), chosen once,
    // in SQL, without loading them, applying the delete rules and the entities' batch-deletion
    // rules (see BatchDeletion). A long deletion commits in chunks of whole deletions
    // (StoreOptions::batchDeletionChunkRows), pausing between them for other connections' writers.
    // Loaded objects among them get willBeRemoved() before their rows go and are then Detached;
    // after each chunk, objects-did-change reports them (IDs for those not registered) with the
    // owners that lost members, and the other contexts merge it as a save. Returns how many objects
    // of the request's entity went. Throws a Tern::Error when the context has unsaved changes, a
    // Deny rule forbids it, or the store fails; the chunks committed before stay deleted.
    std::size_t deleteObjects(const FetchRequest& request);

    ObjectList fetch(const FetchRequest& request);
    template <class T>
    std::vector<std::shared_ptr<T>> fetch(const FetchRequest& request) {
        std::vector<std::shared_ptr<T>> result;
        for (auto& object : fetch(request)) {
            result.push_back(std::dynamic_pointer_cast<T>(object));
        }
        return result;
    }
    // The IDs of the objects fetch() would return, in the same order, without making the objects
    // (but for the few unsaved ones placed among them).
    std::vector<ObjectID> fetchIDs(const FetchRequest& request);
    // The number of objects fetch() would return (before offset and limit are applied, as
    // SELECT COUNT does, then clipped by them).
    std::size_t count(const FetchRequest& request);
    // The saved rows of the entity whose `key` is NULL, from the count the store keeps for keys
    // the model declares with addAbsentCount (no scan); the context's unsaved work is not counted.
    // Throws a Tern::Error for a key without a kept count.
    std::int64_t storedAbsentCount(const std::string& entityName, const std::string& key);

    // The context's object for the ID: the registered one, or a fault that loads when read. Null
    // for the null ID or an ID of another store.
    ObjectPtr objectWithID(const ObjectID& id);
    // Like objectWithID, but null when the object was deleted or its row is gone.
    ObjectPtr existingObjectWithID(const ObjectID& id);
    // The ID a URI form names, or the null ID when it is not an object URI of this store (or a
    // temporary ID of another opening of it).
    ObjectID objectIDForURI(std::string_view uri) const;
    ObjectPtr objectWithURI(std::string_view uri) {
        return existingObjectWithID(objectIDForURI(uri));
    }

    // With mergeChanges false, turns an object without unsaved changes into a fault (dropping its
    // loaded values, lazy data and loaded to-many members); an object with changes is left as it
    // is. With mergeChanges true, reloads an unchanged object's values from the store.
    void refresh(const ObjectPtr& object, bool mergeChanges = false);

    void processPendingChanges();
    // Writes every change in one transaction. See the notes above for notifications and errors.
    void save();

    bool hasChanges() const;
    ObjectList insertedObjects() const;
    ObjectList updatedObjects() const;
    ObjectList deletedObjects() const;

    boost::signals2::signal<void(const ContextChanges&)>& objectsDidChange() {
        return objectsDidChange_;
    }
    boost::signals2::signal<void(ObjectContext&)>& willSave() { return willSave_; }
    boost::signals2::signal<void(const ContextChanges&)>& didSave() { return didSave_; }

    // Set before other contexts save: a merge calls the scheduler from the saving context's
    // thread, so it must be safe to call from any thread (a run loop's post is).
    void setPendingChangesScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }

    // Where the context's objects post what others must hear of (a clipping about to be deleted).
    // Optional; the centre must outlive the context.
    NotificationCenter* notificationCenter() const { return notificationCenter_; }
    void setNotificationCenter(NotificationCenter* center) { notificationCenter_ = center; }

    // A background context runs `block` on its worker; a main context runs it at once.
    void perform(std::function<void()> block);
    void performAndWait(const std::function<void()>& block);
    bool isBackgroundContext() const { return worker_ != nullptr; }

    // Queues what another context's save changed, to be merged on this context's thread. Called
    // by the coordinator, from the saving context's thread.
    void receive(std::shared_ptr<const StoreChanges> changes);

  private:
    friend class StoreCoordinator;
    friend class StoredObject;
    friend class ContextSaver;
    friend class ContextFetcher;

    struct ObjectSet {
        std::unordered_map<const StoredObject*, ObjectPtr> objects;
        void add(const ObjectPtr& object) { objects.emplace(object.get(), object); }
        void remove(const StoredObject* object) { objects.erase(object); }
        bool contains(const StoredObject* object) const { return objects.count(object) != 0; }
        bool empty() const { return objects.empty(); }
        // In the order the objects first changed.
        ObjectList sorted() const;
    };

    // A null worker binds the context to the calling thread.
    ObjectContext(std::shared_ptr<StoreCoordinator> coordinator,
                  std::unique_ptr<StoreConnection> connection,
                  std::unique_ptr<SerialWorker> worker);

    const EntityDescription& entityNamed(std::string_view name) const;
    ObjectPtr registerObject(const ObjectID& id);
    void checkThread() const;

    // Loading, for StoredObject.
    bool fireFault(StoredObject& object);
    void loadLazy(StoredObject& object, const AttributeDescription& attribute);
    StoredObject::ObjectList& loadToMany(StoredObject& object,
                                         const RelationshipDescription& relationship);
    void applyRow(StoredObject& object, std::vector<Value> attributes,
                  std::vector<ObjectID> toOnes);

    // Change tracking, for StoredObject.
    void noteChange(StoredObject& object, std::size_t propertyIndex);
    void setToOne(StoredObject& object, const RelationshipDescription& relationship,
                  const ObjectPtr& destination);
    void moveWithinOrdered(StoredObject& owner, const RelationshipDescription& relationship,
                           const ObjectPtr& member, std::size_t index);

    void deleteRecursively(const ObjectPtr& object);
    // Takes the received changes in: fills the merged parts of the next report.
    void mergeReceived(ContextChanges& report);
    // Brings registered objects in line with what a save or batch deletion changed in the store,
    // and adds it to `report`.
    void applyStoreChanges(const StoreChanges& changes, ContextChanges& report,
                           bool notifyRemovals);
    void forgetChanges(StoredObject& object);
    static std::shared_ptr<const StoreChanges> storeChangesOf(const ContextChanges& saved);
    void turnIntoFault(StoredObject& object);
    void schedulePendingChanges();

    std::shared_ptr<StoreCoordinator> coordinator_;
    std::unique_ptr<StoreConnection> connection_;
    std::unique_ptr<SerialWorker> worker_;
    std::thread::id ownerThread_;

    std::unordered_map<ObjectID, std::weak_ptr<StoredObject>, ObjectIDHash> registry_;
    ObjectSet inserted_;
    ObjectSet updated_;
    ObjectSet deleted_;
    // Since the last objects-did-change.
    ObjectSet pendingInserted_;
    ObjectSet pendingUpdated_;
    ObjectSet pendingDeleted_;

    std::uint64_t nextChangeSequence_ = 1;
    Scheduler scheduler_;
    NotificationCenter* notificationCenter_ = nullptr;
    bool processingScheduled_ = false;

    std::mutex inboxMutex_;
    std::vector<std::shared_ptr<const StoreChanges>> inbox_;
    bool mergeScheduled_ = false;

    boost::signals2::signal<void(const ContextChanges&)> objectsDidChange_;
    boost::signals2::signal<void(ObjectContext&)> willSave_;
    boost::signals2::signal<void(const ContextChanges&)> didSave_;
};

}  // namespace Quillbox
