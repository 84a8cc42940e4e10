// ArrayController: the objects of one entity of a context that a view shows, and which of them are
// selected. The content is what the controller holds (what fetch() found plus what was added); the
// arranged objects are those of the content that match the fetch predicate, in the order of the
// sort descriptors (the order a fetch gives, ties broken the same way). Each object is held once.
//
// Memory: the arranged objects are kept as the row IDs of their objects, 8 bytes each; an object
// is made (as a fault, through the context's identity map) only when it is read: objectAt(),
// objects(), selectedObjects(), and the few rows that a binary search probes. Objects are not kept
// beyond that, except unsaved ones (which the context holds anyway).
//
// Loading: fetch() finds the first rows (firstWindow of them) at once and, given a load scheduler,
// reads the rest on a connection of its own in slices of sliceRows, one slice per scheduled block,
// so that the first screen is ready at once and no block holds the run loop for long. Until the
// rest is in, the arranged objects are the first rows of the list; changes that arrive meanwhile
// are applied to them (an object that belongs beyond them waits) and again, once, to the rest when
// it is in, which is announced as a change of Everything. Without a scheduler, or for an in-memory
// store, fetch() reads everything at once. A search that the search index cannot answer (a text of
// one or two characters) could take a scan of the whole history to find even its first rows, so
// then fetch() arranges nothing at first and the slices walk the order, judging each row in SQL;
// the first rows are shown as soon as a window of them is found, the rest at the end. A slice
// ends after sliceRows rows or sliceBudget of time, whichever comes first.
//
// Every change of the arranged objects is announced twice, on arrangedObjectsWillChange before and
// on arrangedObjectsDidChange after, both with the controller (as the arranged objects) and a
// Change that says what the controller did: Everything for fetch(), the rest coming in and
// rearrangeObjects(), Insertion with the new indexes, Removal with the old ones. The selection
// follows its objects: after a change it holds those selected objects that are still arranged, at
// their new indexes, and nothing else; it is updated before arrangedObjectsDidChange, and
// selectionDidChange follows when it changed.
//
// The controller always notes which of its objects the context changes (objects-did-change, with
// the ID lists for objects the context had not registered), so that rearrangeObjects() judges and
// places again just those (plus the unsaved ones and the content that did not match). With
// followsContextChanges it also applies them at once: deleted objects leave, inserted objects of
// its entity that match join in sorted place. An object that can't be judged there (a store
// failure) stays out until the next fetch(), since nothing may be thrown out of a notification.
//
// Costs: finding an object's index, placing a new object and following the selection are binary
// searches over the row IDs (a few rows loaded). Inserting or removing a row moves the row IDs
// after it (a memory move of 8 bytes a row). An object whose sort values changed since it was
// placed can't be found by binary search; it is looked for by a scan of the row IDs. Places known
// without a search (those given before a change, those just placed) are tried first, and
// rearranging places its objects in their order, each searched for from the last one's place
// onwards, so that rows moved together (a drop) load a handful of rows rather than a binary
// search's worth per object: on a large history each row loaded may be a read from the disk.
//
// Slots must not throw, nor change the controller from inside arrangedObjectsWillChange. The
// context must outlive the controller. Main thread only.
#pragma once

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/ArrangedObjects.h"
#include "store/Change.h"
#include "store/ContextChanges.h"
#include "store/IndexSet.h"
#include "store/ObjectContext.h"
#include "store/Predicate.h"
#include "store/SortOrder.h"

namespace Quillbox {

class ArrangedIDLoader;
class StoreConnection;
class EntityDescription;
struct FetchRequest;

class ArrayController : public ArrangedObjects {
  public:
    using ArrangedObjectsSignal =
        boost::signals2::signal<void(const ArrangedObjects& arrangedObjects, const Change& change)>;

    static constexpr std::size_t kDefaultFirstWindow = 100;
    static constexpr std::size_t kDefaultSliceRows = 10'000;
    // Well within a frame at 60 Hz, so that typing and scrolling stay smooth while a list loads.
    static constexpr std::chrono::steady_clock::duration kDefaultSliceBudget =
        std::chrono::milliseconds(8);

    // Throws a Tern::Error when the context's model has no such entity.
    ArrayController(std::shared_ptr<ObjectContext> context, std::string entityName);
    ~ArrayController() override;
    ArrayController(const ArrayController&) = delete;
    ArrayController& operator=(const ArrayController&) = delete;

    const std::shared_ptr<ObjectContext>& context() const { return context_; }
    const std::string& entityName() const { return entityName_; }

    // Where fetch() runs the slices that load the rest of the rows (the run loop's post, as for
    // ObjectContext::setPendingChangesScheduler), and their bounds. Applies from the next fetch().
    void setLoadScheduler(ObjectContext::Scheduler scheduler,
                          std::size_t firstWindow = kDefaultFirstWindow,
                          std::size_t sliceRows = kDefaultSliceRows,
                          std::chrono::steady_clock::duration sliceBudget = kDefaultSliceBudget);
    // Whether the rest of the rows of the last fetch is still being read.
    bool isLoading() const { return load_ != nullptr; }

    // Takes effect at the next fetch() or rearrangeObjects(). Throws a Tern::Error, keeping the
    // old predicate, when it does not fit the entity.
    const Predicate& fetchPredicate() const { return fetchPredicate_; }
    void setFetchPredicate(Predicate predicate);
    // Arranges anew at once (as fetch() does). Throws a Tern::Error, keeping the old order, when a
    // descriptor does not fit the entity.
    const std::vector<SortDescriptor>& sortDescriptors() const { return order_.descriptors(); }
    void setSortDescriptors(std::vector<SortDescriptor> descriptors);

    // Replaces the content with what the context fetches now (see Loading above).
    void fetch();
    // Judges and places again the content that may have changed: the objects the context changed
    // since they were placed, its unsaved objects, and the content that did not match; objects
    // deleted from the context leave. When objects of other entities changed and the predicate or
    // the order reaches into them, it fetches again instead.
    void rearrangeObjects();
    // Call before changing values that the order reads: remembers where the objects are, so that
    // the next rearrangeObjects() finds them there instead of searching the whole arrangement.
    void willChangeSortValues(const ObjectList& objects);
    // The same for the objects at these indexes (past the end: ignored), without reading a row.
    void willChangeSortValuesAt(const IndexSet& indexes);

    // ArrangedObjects. Each object is held once, so the direction of a search only says where to
    // look first when an object is not at its sorted place.
    std::size_t count() const override { return keys_.size(); }
    std::shared_ptr<StoredObject> objectAt(std::size_t index) const override;
    IndexSet indexSetOfObjects(const ObjectList& objects, bool searchForward) const override;
    ObjectID objectIDAt(std::size_t index) const;

    // Content held but not arranged (it did not match when last judged). Small.
    ObjectList unarrangedContent() const;
    std::size_t contentCount() const { return keys_.size() + unarranged_.size(); }

    // Adds objects not yet held to the content; those that match the predicate are arranged in
    // sorted place without moving the objects already arranged. The context is not changed.
    void addObject(const std::shared_ptr<StoredObject>& object) { addObjects({object}); }
    void addObjects(const ObjectList& objects);
    // Lets the objects go from the content; the context is not changed (delete them there).
    void removeObject(const std::shared_ptr<StoredObject>& object) { removeObjects({object}); }
    void removeObjects(const ObjectList& objects);
    void removeObjectsAtArrangedObjectIndexes(const IndexSet& indexes);

    const IndexSet& selectionIndexes() const { return selectionIndexes_; }
    // Indexes past the end are dropped. True when the selection changed. The controller's own
    // following of the selection after changes does not call these.
    virtual bool setSelectionIndexes(IndexSet indexes);
    ObjectList selectedObjects() const;
    // Selects those of the objects that are arranged, through setSelectionIndexes.
    virtual bool setSelectedObjects(const ObjectList& objects);

    bool followsContextChanges() const { return follows_; }
    void setFollowsContextChanges(bool follows) { follows_ = follows; }

    ArrangedObjectsSignal& arrangedObjectsWillChange() { return willChange_; }
    ArrangedObjectsSignal& arrangedObjectsDidChange() { return didChange_; }
    boost::signals2::signal<void()>& selectionDidChange() { return selectionDidChange_; }

  private:
    // A row ID, or for an unsaved object the negated number of its temporary ID.
    using Key = std::int64_t;
    using KeySet = std::unordered_set<Key>;
    // What a change does to the index of a row that stays: its new index, or none when it left.
    using IndexMap = std::function<std::optional<std::size_t>(std::size_t)>;
    struct Load;

    static Key keyOf(const ObjectID& id) { return id.isTemporary() ? -id.key() : id.key(); }
    std::shared_ptr<StoredObject> objectFor(Key key) const;
    FetchRequest request() const;
    bool matches(StoredObject& object) const;
    bool isArranged(Key key) const;
    bool isContent(Key key) const { return isArranged(key) || unarranged_.count(key) != 0; }
    void markArranged(Key key, bool arranged);
    void setKeys(std::vector<Key> keys);
    // The index of `key` among the arranged rows, by binary search on `object` (its object) and,
    // failing that, by a scan from the front or the back.
    std::optional<std::size_t> indexOf(Key key, StoredObject& object, bool searchForward) const;
    // The object at `index` for a binary search; kept while a batch of searches holds them.
    std::shared_ptr<StoredObject> probe(std::size_t index) const;
    // Where a matching object belongs; none while loading when it belongs after the rows there.
    std::optional<std::size_t> placeFor(StoredObject& object) const;
    // Where a matching object belongs, knowing it sorts after the row before `from`: a search
    // that widens from there, then narrows.
    std::size_t placeFrom(StoredObject& object, std::size_t from) const;
    void holdIfUnsaved(const std::shared_ptr<StoredObject>& object);

    // Judges the content of `judge` again and places what matches.
    void rearrange(const KeySet& judge);
    void insertObjects(const ObjectList& objects);
    void removeKeys(const KeySet& leaving);
    // Announces `change`, lets `apply` change the arranged rows, moves the selection along with
    // its objects (through `map`, or by finding them again when there is none) and announces that
    // the change is done.
    void changeArrangedObjects(const Change& change, const std::function<void()>& apply,
                               const IndexMap& map = nullptr);

    void startLoading(std::unique_ptr<ArrangedIDLoader> loader,
                      const std::vector<ObjectID>& judged);
    void scheduleSlice();
    void loadSlice();
    void finishLoading();
    // The rows read so far (`rows`) with the changes made meanwhile placed among them. Unless the
    // load is `complete`, objects that would come after the last row read are left out.
    std::vector<Key> mergeLoaded(const Load& load, std::vector<Key> rows, bool complete);
    // fetch() for a search that only reading every row can answer (see ContextFetcher::walkQuery):
    // nothing is arranged at first; the loader shows the first window once it has found it.
    void fetchByWalking(const std::string& sql, const std::vector<Value>& parameters,
                        const std::vector<ObjectID>& judged);
    void stopLoading();
    void noteTouched(Key key);

    void contextDidChange(const ContextChanges& changes);
    void contextDidSave(const ContextChanges& changes);

    std::shared_ptr<ObjectContext> context_;
    std::string entityName_;
    const EntityDescription& entity_;
    Predicate fetchPredicate_;
    SortOrder order_;

    // The arranged rows, in order.
    std::vector<Key> keys_;
    // Bit per row ID: whether it is among keys_; and the unsaved objects that are.
    std::vector<bool> arrangedRows_;
    KeySet arrangedUnsaved_;
    // Content that did not match.
    KeySet unarranged_;
    // The unsaved objects of the content, by key: their temporary IDs can't be made again.
    std::unordered_map<Key, std::shared_ptr<StoredObject>> unsaved_;
    // Content the context changed since it was placed, for rearrangeObjects().
    KeySet changed_;
    // Places known without a search: where objects were before their sort values changed
    // (willChangeSortValues) and where the last rearrangement put them. A place is trusted only
    // while it still holds the object.
    std::unordered_map<Key, std::size_t> knownPlaces_;
    bool othersChanged_ = false;
    bool fetched_ = false;
    IndexSet selectionIndexes_;
    bool follows_ = false;
    // The rows probed by the binary searches of one batch (placing or finding many objects), so
    // that the searches, which mostly pass the same rows, load each of them once.
    mutable std::vector<std::shared_ptr<StoredObject>>* probed_ = nullptr;

    ObjectContext::Scheduler scheduler_;
    std::size_t firstWindow_ = kDefaultFirstWindow;
    std::size_t sliceRows_ = kDefaultSliceRows;
    std::chrono::steady_clock::duration sliceBudget_ = kDefaultSliceBudget;
    // Opened by the first fetch that loads in slices, kept for the next ones.
    std::unique_ptr<StoreConnection> readConnection_;
    std::shared_ptr<Load> load_;

    ArrangedObjectsSignal willChange_;
    ArrangedObjectsSignal didChange_;
    boost::signals2::signal<void()> selectionDidChange_;
    boost::signals2::scoped_connection changeConnection_;
    boost::signals2::scoped_connection saveConnection_;
};

}  // namespace Quillbox
