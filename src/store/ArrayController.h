// ArrayController: the objects of one entity of a context that a view shows, and which of them are
// selected. The content is what the controller holds (what fetch() found plus what was added); the
// arranged objects are those of the content that match the fetch predicate, in the order of the
// sort descriptors (the order a fetch gives, ties broken the same way). Each object is held once.
//
// Every change of the arranged objects is announced twice, on arrangedObjectsWillChange with the
// old array and on arrangedObjectsDidChange with the new one, both with a Change that says what
// the controller did: Everything for fetch() and rearrangeObjects(), Insertion with the new
// indexes, Removal with the old ones. The selection follows its objects: after a change it holds
// those selected objects that are still arranged, at their new indexes, and nothing else; it is
// updated before arrangedObjectsDidChange, and selectionDidChange follows when it changed.
//
// With followsContextChanges, the controller applies its context's objects-did-change notification:
// deleted objects leave it, inserted objects of its entity that match the predicate join it in
// sorted place. Changed values of objects already held are not re-judged; rearrangeObjects() does.
// An object that can't be judged there (a store failure) stays out until the next fetch(), since
// nothing may be thrown out of a notification.
//
// Each change takes time linear in the number of arranged objects; adding finds the new objects'
// places by binary search.
//
// Slots must not throw, nor change the controller from inside arrangedObjectsWillChange. The
// context must outlive the controller. Main thread only.
#pragma once

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/Change.h"
#include "store/ContextChanges.h"
#include "store/IndexSet.h"
#include "store/Predicate.h"
#include "store/SortOrder.h"

namespace Quillbox {

class EntityDescription;
class ObjectContext;

class ArrayController {
  public:
    using ObjectList = StoredObject::ObjectList;
    using ArrangedObjectsSignal =
        boost::signals2::signal<void(const ObjectList& arrangedObjects, const Change& change)>;

    // Throws a Tern::Error when the context's model has no such entity.
    ArrayController(std::shared_ptr<ObjectContext> context, std::string entityName);
    virtual ~ArrayController();
    ArrayController(const ArrayController&) = delete;
    ArrayController& operator=(const ArrayController&) = delete;

    const std::shared_ptr<ObjectContext>& context() const { return context_; }
    const std::string& entityName() const { return entityName_; }

    // Takes effect at the next fetch() or rearrangeObjects(). Throws a Tern::Error, keeping the
    // old predicate, when it does not fit the entity.
    const Predicate& fetchPredicate() const { return fetchPredicate_; }
    void setFetchPredicate(Predicate predicate);
    // Rearranges at once. Throws a Tern::Error, keeping the old order, when a descriptor does not
    // fit the entity.
    const std::vector<SortDescriptor>& sortDescriptors() const { return order_.descriptors(); }
    void setSortDescriptors(std::vector<SortDescriptor> descriptors);

    // Replaces the content with what the context fetches now.
    void fetch();
    // Judges and sorts the content again, dropping objects deleted from the context.
    void rearrangeObjects();

    const ObjectList& content() const { return content_; }
    const ObjectList& arrangedObjects() const { return arranged_; }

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

    bool followsContextChanges() const { return contextConnection_.connected(); }
    void setFollowsContextChanges(bool follows);

    ArrangedObjectsSignal& arrangedObjectsWillChange() { return willChange_; }
    ArrangedObjectsSignal& arrangedObjectsDidChange() { return didChange_; }
    boost::signals2::signal<void()>& selectionDidChange() { return selectionDidChange_; }

  private:
    bool contains(const StoredObject& object) const { return inContent_.count(&object) != 0; }
    bool matches(StoredObject& object) const;
    // Announces `change`, lets `apply` change the content and arranged objects, moves the
    // selection along with its objects and announces that the change is done.
    void changeArrangedObjects(const Change& change, const std::function<void()>& apply);
    void contextDidChange(const ContextChanges& changes);

    std::shared_ptr<ObjectContext> context_;
    std::string entityName_;
    const EntityDescription& entity_;
    Predicate fetchPredicate_;
    SortOrder order_;

    ObjectList content_;
    std::unordered_set<const StoredObject*> inContent_;
    ObjectList arranged_;
    IndexSet selectionIndexes_;

    ArrangedObjectsSignal willChange_;
    ArrangedObjectsSignal didChange_;
    boost::signals2::signal<void()> selectionDidChange_;
    boost::signals2::scoped_connection contextConnection_;
};

}  // namespace Quillbox
