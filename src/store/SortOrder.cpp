/*
 * Resolves sort descriptors against an entity once. For each descriptor it records a key path,
 * whether the order needs in-memory sorting, and the union of the scopes. operator() compares
 * descriptor by descriptor and breaks ties by object ID. placeOf() binary-searches with
 * operator(), and valueAt() follows a path's to-ones to the value that is compared.
 */
#include "store/SortOrder.h"

#include "store/EntityDescription.h"
#include "store/StoredObject.h"
#include "tern/Error.h"

namespace Quillbox {

SortOrder::SortOrder(const EntityDescription& entity, std::vector<SortDescriptor> descriptors)
    : descriptors_(std::move(descriptors)) {
    for (const auto& descriptor : descriptors_) {
        if (descriptor.comparator) {
            if (descriptor.scope) {
                // Scopes are joined with ||, so scope_ covers every object that any scoped
                // comparator tells apart.
                scope_ = scope_ ? (*scope_ || *descriptor.scope) : *descriptor.scope;
            } else if (descriptor.storedKey.empty()) {
                // Only a comparator with neither a scope nor a stored key forces in-memory
                // sorting.
                needsMemory_ = true;
            }
            // What it reads, so that fetches judge in memory the objects whose related objects
            // changed along the way.
            paths_.push_back(descriptor.keyPath.empty()
                                 ? KeyPath()
                                 : KeyPath::resolve(entity, KeyPath::split(descriptor.keyPath)));
            continue;
        }
        KeyPath path = KeyPath::resolve(entity, KeyPath::split(descriptor.keyPath));
        // Comparator descriptors skipped this check through `continue`; only plain key paths are
        // rejected for lazy attributes and to-manys.
        if ((path.attribute && path.attribute->lazy) ||
            (path.relationship && path.relationship->toMany)) {
            throw Tern::Error("Can't sort " + entity.name() + " by '" + descriptor.keyPath + "'");
        }
        paths_.push_back(path);
    }
}

bool SortOrder::operator()(StoredObject& a, StoredObject& b) const {
    bool ascending = true;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const auto& descriptor = descriptors_[i];
        // Kept after each tie, so the object-ID tiebreak uses the direction of the last
        // descriptor. For example, with name ascending and date descending and both equal, the
        // higher object ID comes first.
        ascending = descriptor.ascending;
        int order = descriptor.comparator
                        ? descriptor.comparator(a, b)
                        : Value::compare(valueAt(a, paths_[i]), valueAt(b, paths_[i]));
        if (order != 0) {
            // Descending flips the answer: a positive order then means `a` comes before `b`.
            return ascending ? order < 0 : order > 0;
        }
    }
    int order = Value::compare(a.objectID(), b.objectID());
    return ascending ? order < 0 : order > 0;
}

std::size_t SortOrder::placeOf(
    StoredObject& object, std::size_t count,
    const std::function<std::shared_ptr<StoredObject>(std::size_t)>& objectAt) const {
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        auto probe = objectAt(middle);
        // A null probe counts as not coming after `object`, so the search moves past it. With
        // count 5, if `object` comes before the probes at 2 and above but not at 1, the search
        // returns 2.
        if (probe && (*this)(object, *probe)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

Value SortOrder::valueAt(StoredObject& object, const KeyPath& path) {
    std::shared_ptr<StoredObject> current = object.shared_from_this();
    for (const auto* hop : path.hops) {
        current = current->object(*hop);
        // A deleted destination counts as none, as it will once the deletion is saved.
        if (!current || current->isDeleted() || !current->load()) {
            return {};
        }
    }
    if (path.attribute) {
        return current->value(*path.attribute);
    }
    if (path.relationship) {
        return current->relatedID(*path.relationship);
    }
    // With neither an attribute nor a relationship, the path ends at the object reached, whose
    // object ID is compared.
    return current->objectID();
}

}  // namespace Quillbox
