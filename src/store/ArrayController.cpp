/*
 * Keeps a sorted, filtered list of one entity's objects as a vector of integer keys, and builds
 * each object from its key only when it is read. Positive keys name stored rows; other keys name
 * unsaved objects held in unsaved_. fetch() reads the keys in one of three ways: all at once; a
 * first window of rows followed by the rest, read in scheduled slices over a separate read
 * connection; or a walk query that shows rows only once a window of them is found. When the slices
 * finish, mergeLoaded() merges the rows with what changed in the meantime (touched and released
 * keys). Context notifications record changed keys. When follows_ is set, deletions and matching
 * insertions apply at once, and rearrangeObjects() judges the rest again. Every change to keys_
 * goes through changeArrangedObjects(), which sends willChange_ and didChange_ around it and
 * carries the selection over to the new indexes.
 */
#include "store/ArrayController.h"

#include <utility>

#include <algorithm>
#include <exception>

#include "store/ArrangedIDLoader.h"
#include "store/ContextFetcher.h"
#include "store/FetchRequest.h"
#include "store/Model.h"
#include "store/StoreConnection.h"
#include "store/StoreCoordinator.h"
#include "tern/Error.h"

namespace Quillbox {

// The rest of the rows of a fetch, while they are being read.
struct ArrayController::Load {
    // Reads the rest of the rows in slices and appends them to `rows`. finishLoading() resets it
    // before merging.
    std::unique_ptr<ArrangedIDLoader> loader;
    // The rows read so far, in the order of the store's snapshot.
    std::vector<Key> rows;
    // Rows whose objects changed since the fetch began: their places in `rows` may be stale, so
    // they are left out of them and judged again at the end.
    KeySet touched;
    // Rows let go meanwhile: left out and not judged again.
    KeySet released;
    // A walk (see fetch()) shows its first rows once it has found a window of them.
    bool showsFirstRowsWhenFound = false;
};

namespace {

// Throws when the model lacks the entity. Because the constructor's initializer list calls this, a
// controller for an unknown entity is never built.
const EntityDescription& entityNamed(const ObjectContext& context, const std::string& name) {
    const auto* entity = context.model().entity(name);
    if (!entity) {
        throw Tern::Error("The store has no entity named '" + name + "'");
    }
    return *entity;
}

// True when any node in the predicate tree has kind Any or a key path of more than one step,
// checked recursively through the children. rearrangeObjects() uses it to decide whether a change
// to another entity forces a new fetch.
bool reachesOtherEntities(const Predicate& predicate) {
    const PredicateNode& node = predicate.node();
    if (node.kind == Predicate::Kind::Any || node.key.path.size() > 1) {
        return true;
    }
    return std::any_of(node.children.begin(), node.children.end(), reachesOtherEntities);
}

// Erases the elements at `indexes` (sorted) in one pass.
template <class T>
void eraseAt(std::vector<T>& items, const IndexSet& indexes) {
    // Returns early because the loop below dereferences the first index.
    if (indexes.empty()) {
        return;
    }
    auto next = indexes.begin();
    // Elements before the first index are never moved. Example: items [a,b,c,d,e] with indexes
    // {1,3}: write starts at 1, c goes to slot 1, e goes to slot 2, and the resize leaves [a,c,e].
    // Indexes at or past the end are never reached.
    std::size_t write = *next;
    for (std::size_t read = *next; read < items.size(); ++read) {
        if (next != indexes.end() && *next == read) {
            ++next;
        } else {
            items[write++] = items[read];
        }
    }
    items.resize(write);
}

}  // namespace

// entity_ is looked up from context_ and entityName_, so those members must be declared before it
// in the header. The slots capture `this`, and their connections are kept in members.
ArrayController::ArrayController(std::shared_ptr<ObjectContext> context, std::string entityName)
    : context_(std::move(context)),
      entityName_(std::move(entityName)),
      entity_(entityNamed(*context_, entityName_)),
      order_(entity_, {}),
      changeConnection_(context_->objectsDidChange().connect(
          [this](const ContextChanges& changes) { contextDidChange(changes); })),
      saveConnection_(context_->didSave().connect(
          [this](const ContextChanges& changes) { contextDidSave(changes); })) {}

ArrayController::~ArrayController() = default;

// Both counts are clamped to at least 1 (0 becomes 1). This gives a windowed fetch a nonzero limit
// and ensures each slice can read a row. Without a scheduler, fetch() reads every ID in one go.
void ArrayController::setLoadScheduler(ObjectContext::Scheduler scheduler, std::size_t firstWindow,
                                       std::size_t sliceRows,
                                       std::chrono::steady_clock::duration sliceBudget) {
    scheduler_ = std::move(scheduler);
    firstWindow_ = std::max<std::size_t>(firstWindow, 1);
    sliceRows_ = std::max<std::size_t>(sliceRows, 1);
    sliceBudget_ = sliceBudget;
}

// The predicate is validated against the controller's entity before it replaces the current one.
// It takes effect on the next fetch() or rearrangement, through request() and matches().
void ArrayController::setFetchPredicate(Predicate predicate) {
    predicate.validate(entity_);
    fetchPredicate_ = std::move(predicate);
}

// After a fetch, the store sorts again by fetching anew. Before any fetch, the content is only
// what addObjects() put in, both arranged and unarranged, and all of it is placed again in memory.
void ArrayController::setSortDescriptors(std::vector<SortDescriptor> descriptors) {
    order_ = SortOrder(entity_, std::move(descriptors));
    if (fetched_) {
        fetch();
        return;
    }
    // Only added objects so far: place them all again.
    KeySet all(keys_.begin(), keys_.end());
    all.insert(unarranged_.begin(), unarranged_.end());
    rearrange(all);
}

// Built from the current predicate and sort descriptors, with no limit. fetch() adds one for the
// first window.
FetchRequest ArrayController::request() const {
    return FetchRequest{.entityName = entityName_,
                        .predicate = fetchPredicate_,
                        .sortDescriptors = order_.descriptors()};
}

// A positive key becomes a permanent ID (coordinator identity, entity, key) and is resolved by the
// context. Other keys resolve only through unsaved_ and give null when not held there.
std::shared_ptr<StoredObject> ArrayController::objectFor(Key key) const {
    if (key > 0) {
        return context_->objectWithID(
            ObjectID::permanent(context_->coordinator()->identity(), entity_, key));
    }
    auto found = unsaved_.find(key);
    return found == unsaved_.end() ? nullptr : found->second;
}

std::shared_ptr<StoredObject> ArrayController::objectAt(std::size_t index) const {
    return objectFor(keys_.at(index));
}

// Both at() calls throw std::out_of_range: keys_.at for an index past the end, and unsaved_.at for
// an unsaved key that is no longer held.
ObjectID ArrayController::objectIDAt(std::size_t index) const {
    Key key = keys_.at(index);
    if (key > 0) {
        return ObjectID::permanent(context_->coordinator()->identity(), entity_, key);
    }
    return unsaved_.at(key)->objectID();
}

namespace {

// Rows kept for one batch at most: enough for the searches of a few thousand objects, while a
// batch over a huge number of them does not hold the history in memory.
constexpr std::size_t kMaxProbedRows = 1 << 16;

// Keeps the rows probed by an array controller's binary searches while it lives.
class ProbeBatch {
  public:
    using Rows = std::vector<std::shared_ptr<StoredObject>>;
    // Points the controller's probed_ at this batch's own rows and keeps the previous pointer,
    // which the destructor restores. A nested batch therefore collects separately, and the outer
    // one resumes when it ends. Each probed object stays referenced until the batch is destroyed.
    explicit ProbeBatch(Rows*& slot) : slot_(slot), outer_(std::exchange(slot, &rows_)) {}
    ~ProbeBatch() { slot_ = outer_; }
    ProbeBatch(const ProbeBatch&) = delete;
    ProbeBatch& operator=(const ProbeBatch&) = delete;

  private:
    Rows rows_;
    Rows*& slot_;
    Rows* outer_;
};

}  // namespace

// Outside a batch (probed_ null), or once kMaxProbedRows are kept, the object is still returned
// but not held.
std::shared_ptr<StoredObject> ArrayController::probe(std::size_t index) const {
    auto object = objectAt(index);
    if (probed_ && probed_->size() < kMaxProbedRows) {
        probed_->push_back(object);
    }
    return object;
}

// A single batch covers the searches for all the objects. Null objects and objects of other
// entities are skipped.
IndexSet ArrayController::indexSetOfObjects(const ObjectList& objects, bool searchForward) const {
    ProbeBatch batch(probed_);
    IndexSet indexes;
    for (const auto& object : objects) {
        if (object && &object->entity() == &entity_) {
            if (auto index = indexOf(keyOf(object->objectID()), *object, searchForward)) {
                indexes.add(*index);
            }
        }
    }
    return indexes;
}

// These objects are content that failed the predicate. Keys whose objects can no longer be
// resolved are skipped.
ArrayController::ObjectList ArrayController::unarrangedContent() const {
    ObjectList objects;
    for (Key key : unarranged_) {
        if (auto object = objectFor(key)) {
            objects.push_back(std::move(object));
        }
    }
    return objects;
}

// load() comes first, so that a row that cannot be loaded counts as no match before the deleted
// flag or predicate is read.
bool ArrayController::matches(StoredObject& object) const {
    return object.load() && !object.isDeleted() && fetchPredicate_.evaluate(object);
}

// Negative keys are looked up in a set. Other keys, zero included, index a bit vector, and a key
// past its end is not arranged.
bool ArrayController::isArranged(Key key) const {
    if (key < 0) {
        return arrangedUnsaved_.count(key) != 0;
    }
    auto row = static_cast<std::size_t>(key);
    return row < arrangedRows_.size() && arrangedRows_[row];
}

// The vector grows to at least double its size, so marking rising keys one by one costs amortized
// constant time. Example: size 100 and key 150 give max(151, 200) = 200. Clearing a key past the
// end needs no growth.
void ArrayController::markArranged(Key key, bool arranged) {
    if (key < 0) {
        if (arranged) {
            arrangedUnsaved_.insert(key);
        } else {
            arrangedUnsaved_.erase(key);
        }
        return;
    }
    auto row = static_cast<std::size_t>(key);
    if (row >= arrangedRows_.size()) {
        if (!arranged) {
            return;
        }
        arrangedRows_.resize(std::max(row + 1, arrangedRows_.size() * 2));
    }
    arrangedRows_[row] = arranged;
}

// The arranged marks are rebuilt from scratch so that they describe exactly the new keys_.
void ArrayController::setKeys(std::vector<Key> keys) {
    keys_ = std::move(keys);
    arrangedRows_.clear();
    arrangedUnsaved_.clear();
    for (Key key : keys_) {
        markArranged(key, true);
    }
}

// Three steps, cheapest first. The arranged check settles absent keys without a search. A recorded
// place is used only if keys_ still holds the key there, so stale hints are ignored. Then a binary
// search runs by the object's current sort values: when the row just before the found place is the
// key, that is the answer. The linear scan catches objects whose values changed or that sit among
// equal rows.
std::optional<std::size_t> ArrayController::indexOf(Key key, StoredObject& object,
                                                    bool searchForward) const {
    if (!isArranged(key)) {
        return std::nullopt;
    }
    if (auto known = knownPlaces_.find(key); known != knownPlaces_.end() &&
                                             known->second < keys_.size() &&
                                             keys_[known->second] == key) {
        return known->second;
    }
    std::size_t place =
        order_.placeOf(object, keys_.size(), [this](std::size_t index) { return probe(index); });
    if (place > 0 && keys_[place - 1] == key) {
        return place - 1;
    }
    // Its sort values changed since it was placed.
    if (searchForward) {
        auto found = std::find(keys_.begin(), keys_.end(), key);
        if (found != keys_.end()) {
            return static_cast<std::size_t>(found - keys_.begin());
        }
    } else {
        auto found = std::find(keys_.rbegin(), keys_.rend(), key);
        if (found != keys_.rend()) {
            // Converts a reverse iterator to a forward index. Example: keys [7,9,7] searched
            // backward for 7 finds rbegin, and 3 - 0 - 1 = 2.
            return static_cast<std::size_t>(keys_.rend() - found - 1);
        }
    }
    return std::nullopt;
}

// A nullopt here makes insertObjects() skip the object. Callers note it as touched beforehand, so
// mergeLoaded() places it among the loaded rows.
std::optional<std::size_t> ArrayController::placeFor(StoredObject& object) const {
    std::size_t place =
        order_.placeOf(object, keys_.size(), [this](std::size_t index) { return probe(index); });
    // While the rest is loading, what belongs after the first rows belongs among the rest.
    if (load_ && place == keys_.size()) {
        return std::nullopt;
    }
    return place;
}

std::size_t ArrayController::placeFrom(StoredObject& object, std::size_t from) const {
    // Widening steps from `from` until a row sorts after the object, then a binary search in the
    // last step: about twice the logarithm of the distance, not of the whole arrangement.
    std::size_t low = std::min(from, keys_.size());
    // Example with `from` 0, where row 7 is the first that sorts after the object: probing 0, 1
    // and 3 moves low to 4 and high to 7, probing 7 breaks, and the binary search covers rows 4 to
    // 6. If no row sorts after the object, high reaches the end and the tail is searched.
    std::size_t step = 1;
    std::size_t high = low;
    while (high < keys_.size()) {
        auto row = probe(high);
        if (row && order_(object, *row)) {
            break;
        }
        low = high + 1;
        high = std::min(keys_.size(), high + step);
        step *= 2;
    }
    return low + order_.placeOf(object, high - low,
                                [&](std::size_t index) { return probe(low + index); });
}

// Only objects with temporary IDs are held. emplace keeps an entry that is already there.
void ArrayController::holdIfUnsaved(const std::shared_ptr<StoredObject>& object) {
    if (object->objectID().isTemporary()) {
        unsaved_.emplace(keyOf(object->objectID()), object);
    }
}

// Only matters during a load. A key touched after its release counts as live again and is judged
// at the merge.
void ArrayController::noteTouched(Key key) {
    if (load_) {
        load_->touched.insert(key);
        load_->released.erase(key);
    }
}

void ArrayController::fetch() {
    stopLoading();
    knownPlaces_.clear();
    FetchRequest first = request();
    // Windowing needs a scheduler for the slices, a store that is not in memory, and a sort the
    // store can do itself. Otherwise every ID is read at once.
    bool windowed = scheduler_ && !context_->coordinator()->isInMemory() && !order_.needsMemory();
    if (windowed) {
        ContextFetcher fetcher(*context_, first);
        std::vector<Value> parameters;
        if (auto walk = fetcher.walkQuery(parameters)) {
            fetchByWalking(*walk, parameters, fetcher.judgedInMemory());
            return;
        }
        // The first request reads just one window. If the fetcher offers a walk query, that path
        // is taken instead.
        first.limit = firstWindow_;
    }
    std::vector<ObjectID> ids = context_->fetchIDs(first);
    std::vector<Key> keys;
    keys.reserve(ids.size());
    std::unordered_map<Key, std::shared_ptr<StoredObject>> unsaved;
    for (const auto& id : ids) {
        keys.push_back(keyOf(id));
        // Temporary IDs in the result are unsaved objects and must be held, since objectFor()
        // cannot rebuild them from a key.
        if (id.isTemporary()) {
            unsaved.emplace(keys.back(), context_->objectWithID(id));
        }
    }
    std::unique_ptr<ArrangedIDLoader> loader;
    std::vector<ObjectID> judged;
    // A window that came back short already holds every row, so nothing is left to load. Otherwise
    // the unlimited ID query is read over the read connection, and the IDs the fetcher judges in
    // memory go to the load to be placed at the merge.
    if (windowed && ids.size() >= firstWindow_) {
        FetchRequest rest = request();
        ContextFetcher fetcher(*context_, rest);
        std::vector<Value> parameters;
        std::string sql = *fetcher.idQuery(parameters);
        judged = fetcher.judgedInMemory();
        if (!readConnection_) {
            readConnection_ = context_->coordinator()->openReadConnection();
        }
        loader = std::make_unique<ArrangedIDLoader>(*readConnection_, sql, parameters);
    }
    fetched_ = true;
    // Everything changes at once, and with no index map the selection follows its keys to their
    // new places.
    changeArrangedObjects(*Change::make(Change::Kind::Everything, {}), [&] {
        unarranged_.clear();
        changed_.clear();
        othersChanged_ = false;
        unsaved_ = std::move(unsaved);
        setKeys(std::move(keys));
    });
    if (loader) {
        startLoading(std::move(loader), judged);
    }
}

// The arranged objects are emptied now. They show the first window once the walk has found one,
// and the full result when it finishes.
void ArrayController::fetchByWalking(const std::string& sql, const std::vector<Value>& parameters,
                                     const std::vector<ObjectID>& judged) {
    if (!readConnection_) {
        readConnection_ = context_->coordinator()->openReadConnection();
    }
    auto loader = std::make_unique<ArrangedIDLoader>(*readConnection_, sql, parameters,
                                                     ArrangedIDLoader::Rows::Judged);
    fetched_ = true;
    changeArrangedObjects(*Change::make(Change::Kind::Everything, {}), [&] {
        unarranged_.clear();
        changed_.clear();
        othersChanged_ = false;
        unsaved_.clear();
        setKeys({});
    });
    startLoading(std::move(loader), judged);
    // Set after startLoading(), because load_ exists only from there on.
    load_->showsFirstRowsWhenFound = true;
}

void ArrayController::rearrangeObjects() {
    // When another entity changed and the predicate or a sort path reaches across relationships,
    // judging only this entity's objects in memory would miss the effect, so everything is fetched
    // again.
    if (othersChanged_ && (reachesOtherEntities(fetchPredicate_) ||
                           std::any_of(order_.paths().begin(), order_.paths().end(),
                                       [](const KeyPath& path) { return !path.hops.empty(); }))) {
        fetch();
        return;
    }
    // Judges everything that may have moved: recorded changes, unarranged content, every unsaved
    // object, and the context's pending updates, deletions and insertions of this entity that are
    // content or unsaved.
    KeySet judge = changed_;
    judge.insert(unarranged_.begin(), unarranged_.end());
    for (const auto& [key, object] : unsaved_) {
        judge.insert(key);
    }
    if (load_) {
        // Content among the rest that changed may now belong among the first rows.
        judge.insert(load_->touched.begin(), load_->touched.end());
    }
    for (const auto& list :
         {context_->updatedObjects(), context_->deletedObjects(), context_->insertedObjects()}) {
        for (const auto& object : list) {
            Key key = keyOf(object->objectID());
            if (&object->entity() == &entity_ && (isContent(key) || unsaved_.count(key))) {
                judge.insert(key);
            }
        }
    }
    rearrange(judge);
}

// Must be called before the sort values change. Afterwards a binary search by the new values
// cannot find the rows, and indexOf() checks these recorded places first.
void ArrayController::willChangeSortValues(const ObjectList& objects) {
    for (const auto& object : objects) {
        Key key = keyOf(object->objectID());
        if (auto index = indexOf(key, *object, true)) {
            knownPlaces_[key] = *index;
        }
    }
}

// Indexes past the end are ignored.
void ArrayController::willChangeSortValuesAt(const IndexSet& indexes) {
    for (std::size_t index : indexes) {
        if (index < keys_.size()) {
            knownPlaces_[keys_[index]] = index;
        }
    }
}

// Two passes. Every judged key is taken out of keys_ in one erase. The keys that still match are
// then put back in sort order, each searched from the place of the one before. The batch keeps the
// probed objects across all the searches.
void ArrayController::rearrange(const KeySet& judge) {
    ProbeBatch batch(probed_);
    changeArrangedObjects(*Change::make(Change::Kind::Everything, {}), [&] {
        std::vector<std::pair<Key, std::shared_ptr<StoredObject>>> objects;
        std::vector<std::size_t> leaving;
        for (Key key : judge) {
            auto object = objectFor(key);
            // The index is found before markArranged(false), because indexOf() returns nothing for
            // keys not marked arranged.
            if (auto index = object ? indexOf(key, *object, true) : std::nullopt) {
                leaving.push_back(*index);
            }
            markArranged(key, false);
            unarranged_.erase(key);
            objects.emplace_back(key, std::move(object));
        }
        eraseAt(keys_, IndexSet(std::move(leaving)));
        // The erase shifted indexes, so no recorded place can be trusted.
        knownPlaces_.clear();
        std::vector<std::pair<Key, std::shared_ptr<StoredObject>>> placing;
        for (auto& [key, object] : objects) {
            noteTouched(key);
            // Deleted or unloadable objects leave the content entirely. Live ones that fail the
            // predicate stay as unarranged content.
            if (!object || object->isDeleted() || !object->load()) {
                unsaved_.erase(key);
            } else if (!matches(*object)) {
                unarranged_.insert(key);
            } else {
                placing.emplace_back(key, std::move(object));
            }
        }
        // In their order, each after the one before: the places only grow, so those recorded
        // stay right while the later ones go in.
        std::stable_sort(placing.begin(), placing.end(), [&](const auto& a, const auto& b) {
            return order_(*a.second, *b.second);
        });
        std::size_t from = 0;
        for (auto& [key, object] : placing) {
            std::size_t place = placeFrom(*object, from);
            // While the rest is loading, what belongs after the first rows belongs among the rest.
            if (load_ && place == keys_.size()) {
                // The objects are sorted, so every later one would also land at the end. All were
                // noted as touched, so the merge places them among the loaded rows.
                break;
            }
            keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(place), key);
            markArranged(key, true);
            knownPlaces_[key] = place;
            // Because of the stable sort, the next object never sorts before this one, so its
            // search can start just after it.
            from = place + 1;
        }
        changed_.clear();
        othersChanged_ = false;
    });
}

// The first loop checks every object before anything changes, so a wrong entity throws with the
// controller untouched. Null objects, objects already in the content and repeated pointers are
// skipped. Added objects that fail the predicate become unarranged content.
void ArrayController::addObjects(const ObjectList& objects) {
    ObjectList fresh;
    std::unordered_set<const StoredObject*> seen;
    for (const auto& object : objects) {
        if (!object || isContent(keyOf(object->objectID())) || !seen.insert(object.get()).second) {
            continue;
        }
        if (&object->entity() != &entity_) {
            throw Tern::Error("An array controller of " + entityName_ + " can't hold a " +
                              object->entity().name());
        }
        fresh.push_back(object);
    }
    ObjectList matching;
    for (const auto& object : fresh) {
        holdIfUnsaved(object);
        noteTouched(keyOf(object->objectID()));
        if (matches(*object)) {
            matching.push_back(object);
        } else {
            unarranged_.insert(keyOf(object->objectID()));
        }
    }
    insertObjects(matching);
}

// All places are computed against keys_ as it stands, then sorted by place, with ties broken by
// the sort order. The announced indexes are final positions: the i-th insertion lands at place +
// i. Example: places [2,2,5] give indexes [2,3,7].
void ArrayController::insertObjects(const ObjectList& objects) {
    struct Placed {
        std::size_t place;
        std::shared_ptr<StoredObject> object;
    };
    std::vector<Placed> placed;
    KeySet seen;
    for (const auto& object : objects) {
        Key key = keyOf(object->objectID());
        // Keys already arranged or repeated in `objects` are skipped.
        if (isArranged(key) || !seen.insert(key).second) {
            continue;
        }
        // Objects already arranged keep their places even if their values changed since; only
        // rearrangeObjects() moves them.
        if (auto place = placeFor(*object)) {
            placed.push_back({*place, object});
        }
    }
    if (placed.empty()) {
        return;
    }
    std::stable_sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
        return a.place != b.place ? a.place < b.place : order_(*a.object, *b.object);
    });
    std::vector<std::size_t> places;
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        places.push_back(placed[i].place);
        indexes.push_back(placed[i].place + i);
    }
    changeArrangedObjects(
        *Change::make(Change::Kind::Insertion, IndexSet(std::move(indexes))),
        [&] {
            // From the last, so that the places of the earlier ones still hold.
            for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
                Key key = keyOf(it->object->objectID());
                keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(it->place), key);
                markArranged(key, true);
            }
        },
        [&](std::size_t index) -> std::optional<std::size_t> {
            // An old index moves up by the number of insertions at places at or before it. With
            // places [2,2,5], old index 2 becomes 4 and old index 5 becomes 8.
            auto before = std::upper_bound(places.begin(), places.end(), index) - places.begin();
            return index + static_cast<std::size_t>(before);
        });
}

// During a load, the keys are marked released so the merge drops them from the loaded rows.
// Indexes are gathered before any change. If none of the keys is arranged, they are only
// forgotten, and no change is announced.
void ArrayController::removeKeys(const KeySet& leaving) {
    std::vector<std::size_t> indexes;
    for (Key key : leaving) {
        if (load_) {
            load_->released.insert(key);
            load_->touched.erase(key);
        }
        unarranged_.erase(key);
        auto object = objectFor(key);
        if (auto index = object ? indexOf(key, *object, true) : std::nullopt) {
            indexes.push_back(*index);
        }
    }
    auto forget = [&] {
        for (Key key : leaving) {
            unsaved_.erase(key);
            changed_.erase(key);
        }
    };
    if (indexes.empty()) {
        forget();
        return;
    }
    IndexSet removed(std::move(indexes));
    changeArrangedObjects(
        *Change::make(Change::Kind::Removal, removed),
        [&] {
            // The marks are cleared before the erase, while keys_[index] still names the leaving
            // keys.
            for (std::size_t index : removed) {
                markArranged(keys_[index], false);
            }
            eraseAt(keys_, removed);
            forget();
        },
        [&](std::size_t index) -> std::optional<std::size_t> {
            if (removed.contains(index)) {
                return std::nullopt;
            }
            const auto& all = removed.indexes();
            // A kept index moves down by the number of removed indexes below it. Example: with
            // {1,3} removed, index 4 becomes 2.
            return index - static_cast<std::size_t>(
                               std::lower_bound(all.begin(), all.end(), index) - all.begin());
        });
}

// Only keys that are content or held unsaved can leave. Null objects and objects of other entities
// are ignored.
void ArrayController::removeObjects(const ObjectList& objects) {
    KeySet leaving;
    for (const auto& object : objects) {
        if (object && &object->entity() == &entity_) {
            Key key = keyOf(object->objectID());
            if (isContent(key) || unsaved_.count(key)) {
                leaving.insert(key);
            }
        }
    }
    removeKeys(leaving);
}

// Indexes past the end are ignored.
void ArrayController::removeObjectsAtArrangedObjectIndexes(const IndexSet& indexes) {
    KeySet leaving;
    for (std::size_t index : indexes) {
        if (index < keys_.size()) {
            leaving.insert(keys_[index]);
        }
    }
    removeKeys(leaving);
}

// Out-of-range indexes are dropped. The return value and the notification both mean the selection
// actually changed.
bool ArrayController::setSelectionIndexes(IndexSet indexes) {
    std::vector<std::size_t> valid;
    for (std::size_t index : indexes) {
        if (index < keys_.size()) {
            valid.push_back(index);
        }
    }
    IndexSet selection(std::move(valid));
    if (selection == selectionIndexes_) {
        return false;
    }
    selectionIndexes_ = std::move(selection);
    selectionDidChange_();
    return true;
}

ArrayController::ObjectList ArrayController::selectedObjects() const {
    ObjectList selected;
    for (std::size_t index : selectionIndexes_) {
        selected.push_back(objectAt(index));
    }
    return selected;
}

// Objects are matched by identity, with the search running from the front.
bool ArrayController::setSelectedObjects(const ObjectList& objects) {
    return setSelectionIndexes(indexSetOfObjects(objects, true));
}

void ArrayController::changeArrangedObjects(const Change& change,
                                            const std::function<void()>& apply,
                                            const IndexMap& map) {
    // The selected keys are captured before apply() runs, while the indexes still refer to the old
    // keys_.
    std::vector<Key> selected;
    for (std::size_t index : selectionIndexes_) {
        selected.push_back(keys_[index]);
    }
    willChange_(*this, change);
    apply();
    IndexSet followed;
    // With a map, each selected index is translated, and indexes the map drops leave the
    // selection. Without one, each captured key is found again by indexOf(), and keys that are no
    // longer arranged fall out.
    if (map) {
        for (std::size_t index : selectionIndexes_) {
            if (auto moved = map(index)) {
                followed.add(*moved);
            }
        }
    } else {
        for (Key key : selected) {
            auto object = objectFor(key);
            if (auto index = object ? indexOf(key, *object, true) : std::nullopt) {
                followed.add(*index);
            }
        }
    }
    bool selectionChanged = followed != selectionIndexes_;
    selectionIndexes_ = std::move(followed);
    // didChange_ fires before the selection notification, so selection observers see the new
    // arrangement.
    didChange_(*this, change);
    if (selectionChanged) {
        selectionDidChange_();
    }
}

void ArrayController::startLoading(std::unique_ptr<ArrangedIDLoader> loader,
                                   const std::vector<ObjectID>& judged) {
    // Replacing load_ turns any slice scheduled for an earlier load into a no-op (see
    // scheduleSlice()). The IDs judged in memory start out touched, so the merge decides their
    // places.
    load_ = std::make_shared<Load>();
    load_->loader = std::move(loader);
    for (const auto& id : judged) {
        load_->touched.insert(keyOf(id));
    }
    scheduleSlice();
}

void ArrayController::scheduleSlice() {
    std::weak_ptr<Load> weak = load_;
    // The load belongs to the controller alone: while it lives, so does the controller.
    scheduler_([this, weak] {
        // A task left over from a stopped or replaced load finds load_ gone or different and does
        // nothing.
        auto load = weak.lock();
        if (load && load == load_) {
            loadSlice();
        }
    });
}

void ArrayController::loadSlice() {
    bool done = false;
    try {
        // Reads up to sliceRows_ rows within sliceBudget_, appends them to the load's rows, and
        // reports whether the reading is done.
        done = load_->loader->loadSlice(sliceRows_, sliceBudget_, load_->rows);
    } catch (const std::exception&) {
        // Nothing may leave a run loop block: the first rows stay what is arranged until the
        // next fetch().
        stopLoading();
        return;
    }
    if (done) {
        finishLoading();
        return;
    }
    // Happens once per load. The first rows shown are merged with complete set to false, so
    // nothing is placed past the last row read.
    if (load_->showsFirstRowsWhenFound && load_->rows.size() >= firstWindow_) {
        load_->showsFirstRowsWhenFound = false;
        std::vector<Key> first = mergeLoaded(*load_, load_->rows, false);
        changeArrangedObjects(*Change::make(Change::Kind::Everything, {}),
                              [&] { setKeys(std::move(first)); });
    }
    scheduleSlice();
}

void ArrayController::finishLoading() {
    // load_ is moved out first, so that during the merge and the change placeFor() and rearrange()
    // treat the controller as no longer loading.
    std::shared_ptr<Load> load = std::move(load_);
    load->loader.reset();
    std::vector<Key> rows = mergeLoaded(*load, std::move(load->rows), true);
    // Read in growing steps, the rows may hold twice the room they need.
    rows.shrink_to_fit();
    changeArrangedObjects(*Change::make(Change::Kind::Everything, {}),
                          [&] { setKeys(std::move(rows)); });
}

std::vector<ArrayController::Key> ArrayController::mergeLoaded(const Load& load,
                                                               std::vector<Key> rows,
                                                               bool complete) {
    // Judged keys are those touched during the load, those the current request can only judge in
    // memory, and every unsaved object, including the context's insertions held here. Released
    // keys are excluded.
    KeySet judge = load.touched;
    for (const auto& id : ContextFetcher(*context_, request()).judgedInMemory()) {
        judge.insert(keyOf(id));
    }
    for (const auto& object : context_->insertedObjects()) {
        if (&object->entity() == &entity_ && !load.released.count(keyOf(object->objectID()))) {
            holdIfUnsaved(object);
        }
    }
    for (const auto& [key, object] : unsaved_) {
        judge.insert(key);
    }
    for (Key key : load.released) {
        judge.erase(key);
    }
    // What the fetch found is content, whether it still matches or not.
    KeySet found;
    // Mostly nothing changed meanwhile: then the rows need no pass.
    if (!judge.empty() || !load.released.empty()) {
        // The loaded rows lose the judged keys, whose places may be stale, and the released keys.
        // The judged keys that were found are remembered as content.
        std::erase_if(rows, [&](Key key) {
            if (judge.count(key)) {
                found.insert(key);
                return true;
            }
            return load.released.count(key) != 0;
        });
    }
    for (Key key : judge) {
        // A stored key whose object cannot be resolved is skipped and so stays out of the rows.
        auto object = key > 0 ? context_->existingObjectWithID(ObjectID::permanent(
                                    context_->coordinator()->identity(), entity_, key))
                              : objectFor(key);
        if (!object) {
            continue;
        }
        if (!matches(*object)) {
            if (found.count(key) || isContent(key)) {
                unarranged_.insert(key);
            }
            continue;
        }
        unarranged_.erase(key);
        // The loaded rows are sorted by the store's snapshot, so a binary search over them gives
        // each judged object its place.
        std::size_t place = order_.placeOf(
            *object, rows.size(), [&](std::size_t index) { return objectFor(rows[index]); });
        // After the last row read, the place of an object is not known until the rest is read.
        if (complete || place < rows.size()) {
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(place), key);
        }
    }
    return rows;
}

void ArrayController::stopLoading() {
    // Destroys the load and its loader. Tasks already scheduled see the mismatch and return.
    load_.reset();
}

void ArrayController::contextDidChange(const ContextChanges& changes) {
    KeySet deleted;
    KeySet updated;
    ObjectList inserted;
    // Changes to any other entity are noted through othersChanged_, so rearrangeObjects() can
    // decide whether to fetch again.
    auto ours = [&](const ObjectID& id) {
        if (id.entity() != &entity_) {
            othersChanged_ = true;
            return false;
        }
        return true;
    };
    // Registered objects come as objects, the others as IDs: both count alike.
    auto collect = [&](const ObjectList& objects, const std::vector<ObjectID>& ids, KeySet& keys) {
        for (const auto& object : objects) {
            if (ours(object->objectID())) {
                keys.insert(keyOf(object->objectID()));
            }
        }
        for (const auto& id : ids) {
            if (ours(id)) {
                keys.insert(keyOf(id));
            }
        }
    };
    collect(changes.deleted, changes.deletedIDs, deleted);
    collect(changes.updated, changes.updatedIDs, updated);
    for (const auto& object : changes.inserted) {
        if (ours(object->objectID())) {
            inserted.push_back(object);
        }
    }
    // Inserted objects given only by ID are noted first, then joined only if the context can
    // resolve them.
    for (const auto& id : changes.insertedIDs) {
        if (ours(id)) {
            noteTouched(keyOf(id));
            if (auto object = context_->existingObjectWithID(id)) {
                inserted.push_back(object);
            }
        }
    }
    // Deleted and updated keys are recorded for rearrangeObjects(). Updates are applied only
    // there, even when the controller follows the context.
    for (const auto* keys : {&deleted, &updated}) {
        for (Key key : *keys) {
            noteTouched(key);
            if (isContent(key) || unsaved_.count(key)) {
                changed_.insert(key);
            }
        }
    }
    if (!follows_) {
        return;
    }
    try {
        KeySet leaving;
        for (Key key : deleted) {
            if (isContent(key) || unsaved_.count(key)) {
                leaving.insert(key);
            }
        }
        removeKeys(leaving);
        // Only objects that match join: the content of a fetching controller is what matched.
        std::erase_if(inserted, [&](const auto& object) {
            Key key = keyOf(object->objectID());
            return isContent(key) || !matches(*object);
        });
        for (const auto& object : inserted) {
            holdIfUnsaved(object);
            noteTouched(keyOf(object->objectID()));
        }
        // During a load, insertions that would go past the first rows are skipped here and placed
        // by the merge, since they were noted as touched.
        insertObjects(inserted);
    } catch (const std::exception&) {
        // Nothing may leave a notification slot. An object that could not be judged (its row
        // vanished under a failing store) stays out until the next fetch sets things right.
    }
}

void ArrayController::contextDidSave(const ContextChanges&) {
    // Saved objects have permanent IDs now; their rows take them over, in place.
    std::vector<std::pair<Key, std::shared_ptr<StoredObject>>> saved;
    // The saved objects are collected first, because the loop below erases from unsaved_ and
    // cannot iterate it at the same time.
    for (const auto& [key, object] : unsaved_) {
        if (!object->objectID().isTemporary()) {
            saved.emplace_back(key, object);
        }
    }
    for (const auto& [old, object] : saved) {
        Key key = keyOf(object->objectID());
        // The row keeps its index and only takes the new key, so no change is announced. Its
        // marks, membership in unarranged_ and changed_, and load touch all move to the new key.
        if (auto index = indexOf(old, *object, true)) {
            keys_[*index] = key;
            markArranged(old, false);
            markArranged(key, true);
        }
        for (KeySet* set : {&unarranged_, &changed_}) {
            if (set->erase(old)) {
                set->insert(key);
            }
        }
        if (load_ && load_->touched.erase(old)) {
            load_->touched.insert(key);
        }
        unsaved_.erase(old);
    }
}

}  // namespace Quillbox
