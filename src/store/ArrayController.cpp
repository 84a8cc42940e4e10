#include "store/ArrayController.h"

#include <algorithm>
#include <exception>

#include "store/ArraySearch.h"
#include "store/FetchRequest.h"
#include "store/Model.h"
#include "store/ObjectContext.h"
#include "tern/Error.h"

namespace Quillbox {

namespace {

const EntityDescription& entityNamed(const ObjectContext& context, const std::string& name) {
    const auto* entity = context.model().entity(name);
    if (!entity) {
        throw Tern::Error("The store has no entity named '" + name + "'");
    }
    return *entity;
}

}  // namespace

ArrayController::ArrayController(std::shared_ptr<ObjectContext> context, std::string entityName)
    : context_(std::move(context)),
      entityName_(std::move(entityName)),
      entity_(entityNamed(*context_, entityName_)),
      order_(entity_, {}) {}

ArrayController::~ArrayController() = default;

void ArrayController::setFetchPredicate(Predicate predicate) {
    predicate.validate(entity_);
    fetchPredicate_ = std::move(predicate);
}

void ArrayController::setSortDescriptors(std::vector<SortDescriptor> descriptors) {
    order_ = SortOrder(entity_, std::move(descriptors));
    rearrangeObjects();
}

void ArrayController::fetch() {
    ObjectList fetched = context_->fetch(FetchRequest{.entityName = entityName_,
                                                      .predicate = fetchPredicate_,
                                                      .sortDescriptors = order_.descriptors()});
    changeArrangedObjects(*Change::make(Change::Kind::Everything, {}), [&] {
        content_ = fetched;
        inContent_.clear();
        for (const auto& object : content_) {
            inContent_.insert(object.get());
        }
        arranged_ = std::move(fetched);
    });
}

void ArrayController::rearrangeObjects() {
    changeArrangedObjects(*Change::make(Change::Kind::Everything, {}), [&] {
        std::erase_if(content_, [&](const auto& object) {
            bool deleted = object->isDeleted();
            if (deleted) {
                inContent_.erase(object.get());
            }
            return deleted;
        });
        arranged_.clear();
        std::copy_if(content_.begin(), content_.end(), std::back_inserter(arranged_),
                     [&](const auto& object) { return matches(*object); });
        std::stable_sort(arranged_.begin(), arranged_.end(),
                         [&](const auto& a, const auto& b) { return order_(*a, *b); });
    });
}

void ArrayController::addObjects(const ObjectList& objects) {
    ObjectList fresh;
    std::unordered_set<const StoredObject*> seen;
    for (const auto& object : objects) {
        if (!object || contains(*object) || !seen.insert(object.get()).second) {
            continue;
        }
        if (&object->entity() != &entity_) {
            throw Tern::Error("An array controller of " + entityName_ + " can't hold a " +
                              object->entity().name());
        }
        fresh.push_back(object);
    }
    ObjectList placed = arranged_;
    ObjectList inserted;
    for (const auto& object : fresh) {
        if (!matches(*object)) {
            continue;
        }
        // Objects already arranged keep their places even if their values changed since; only
        // rearrangeObjects() moves them.
        auto place = std::upper_bound(placed.begin(), placed.end(), object,
                                      [&](const auto& a, const auto& b) { return order_(*a, *b); });
        placed.insert(place, object);
        inserted.push_back(object);
    }
    auto addToContent = [&] {
        for (const auto& object : fresh) {
            content_.push_back(object);
            inContent_.insert(object.get());
        }
    };
    if (inserted.empty()) {
        addToContent();
        return;
    }
    IndexSet indexes = ArraySearch::indexSetOfObjects(placed, inserted, true);
    changeArrangedObjects(*Change::make(Change::Kind::Insertion, std::move(indexes)), [&] {
        addToContent();
        arranged_ = std::move(placed);
    });
}

void ArrayController::removeObjects(const ObjectList& objects) {
    std::unordered_set<const StoredObject*> leaving;
    for (const auto& object : objects) {
        if (object && contains(*object)) {
            leaving.insert(object.get());
        }
    }
    if (leaving.empty()) {
        return;
    }
    auto isLeaving = [&](const auto& object) { return leaving.count(object.get()) != 0; };
    auto removeFromContent = [&] {
        std::erase_if(content_, isLeaving);
        for (const auto* object : leaving) {
            inContent_.erase(object);
        }
    };
    std::vector<std::size_t> indexes;
    for (std::size_t index = 0; index < arranged_.size(); ++index) {
        if (isLeaving(arranged_[index])) {
            indexes.push_back(index);
        }
    }
    if (indexes.empty()) {
        removeFromContent();
        return;
    }
    changeArrangedObjects(*Change::make(Change::Kind::Removal, IndexSet(std::move(indexes))), [&] {
        removeFromContent();
        std::erase_if(arranged_, isLeaving);
    });
}

void ArrayController::removeObjectsAtArrangedObjectIndexes(const IndexSet& indexes) {
    ObjectList objects;
    for (std::size_t index : indexes) {
        if (index < arranged_.size()) {
            objects.push_back(arranged_[index]);
        }
    }
    removeObjects(objects);
}

bool ArrayController::setSelectionIndexes(IndexSet indexes) {
    std::vector<std::size_t> valid;
    for (std::size_t index : indexes) {
        if (index < arranged_.size()) {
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
        selected.push_back(arranged_[index]);
    }
    return selected;
}

bool ArrayController::setSelectedObjects(const ObjectList& objects) {
    return setSelectionIndexes(ArraySearch::indexSetOfObjects(arranged_, objects, true));
}

void ArrayController::setFollowsContextChanges(bool follows) {
    if (!follows) {
        contextConnection_.disconnect();
    } else if (!contextConnection_.connected()) {
        contextConnection_ = context_->objectsDidChange().connect(
            [this](const ContextChanges& changes) { contextDidChange(changes); });
    }
}

bool ArrayController::matches(StoredObject& object) const {
    return !object.isDeleted() && fetchPredicate_.evaluate(object);
}

void ArrayController::changeArrangedObjects(const Change& change,
                                            const std::function<void()>& apply) {
    ObjectList selected = selectedObjects();
    willChange_(arranged_, change);
    apply();
    // Each object is held once, so finding the selected objects again finds exactly them.
    IndexSet followed = ArraySearch::indexSetOfObjects(arranged_, selected, true);
    bool selectionChanged = followed != selectionIndexes_;
    selectionIndexes_ = std::move(followed);
    didChange_(arranged_, change);
    if (selectionChanged) {
        selectionDidChange_();
    }
}

void ArrayController::contextDidChange(const ContextChanges& changes) {
    ObjectList deleted;
    for (const auto& object : changes.deleted) {
        if (contains(*object)) {
            deleted.push_back(object);
        }
    }
    ObjectList inserted;
    for (const auto& object : changes.inserted) {
        if (&object->entity() == &entity_ && !contains(*object)) {
            inserted.push_back(object);
        }
    }
    try {
        removeObjects(deleted);
        // Only objects that match join: the content of a fetching controller is what matched.
        std::erase_if(inserted, [&](const auto& object) { return !matches(*object); });
        addObjects(inserted);
    } catch (const std::exception&) {
        // Nothing may leave a notification slot. An object that could not be judged (its row
        // vanished under a failing store) stays out until the next fetch sets things right.
    }
}

}  // namespace Quillbox
