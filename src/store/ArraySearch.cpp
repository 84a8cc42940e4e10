/*
 * Linear searches that match elements to objects by pointer identity, over a plain object list or
 * over ArrangedObjects read one element at a time through objectAt. indexSetOfObjects counts how
 * often each object is wanted and counts down as elements match it. indexSetOfObject reads every
 * element, while the other searches stop at their first hit. The neighbor functions step one index
 * away and fall back to an end of the array when there is no index or it is out of range.
 */
#include "store/ArraySearch.h"

#include <unordered_map>

namespace Quillbox {

IndexSet ArraySearch::indexSetOfObjects(const ObjectList& array, const ObjectList& objects,
                                        bool searchForward) {
    std::unordered_map<const StoredObject*, std::size_t> wanted;
    for (const auto& object : objects) {
        // A count rather than a set, so an object listed twice may claim two elements: {a, a}
        // against {a, b, a}, searched forward, gives {0, 2}.
        ++wanted[object.get()];
    }
    std::size_t unmatched = objects.size();
    std::vector<std::size_t> found;
    // The scan stops as soon as unmatched reaches zero, that is, once every listed object has
    // found an element.
    for (std::size_t step = 0; step < array.size() && unmatched > 0; ++step) {
        // Backward, step 0 is the last element: with size 5 and step 1, the index is 3.
        std::size_t index = searchForward ? step : array.size() - 1 - step;
        auto entry = wanted.find(array[index].get());
        if (entry != wanted.end() && entry->second > 0) {
            --entry->second;
            --unmatched;
            found.push_back(index);
        }
    }
    return IndexSet(std::move(found));
}

ArraySearch::Index ArraySearch::indexOfObject(const ArrangedObjects& array,
                                              const StoredObject* object, bool searchForward) {
    const std::size_t count = array.count();
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t index = searchForward ? step : count - 1 - step;
        if (array.objectAt(index).get() == object) {
            return index;
        }
    }
    return std::nullopt;
}

ArraySearch::Index ArraySearch::indexOfObject(const ArrangedObjects& array,
                                              const StoredObject* object, Index originallyAt) {
    const std::size_t count = array.count();
    // With no former index, or one past the end after rows left, this falls back to a forward scan
    // from the front.
    if (!originallyAt || *originallyAt >= count) {
        return indexOfObject(array, object, true);
    }
    const std::size_t origin = *originallyAt;
    if (array.objectAt(origin).get() == object) {
        return origin;
    }
    // The loop goes on while either side still has room. With origin 1 of count 5, it checks 2 and
    // 0, then 3, then 4 alone, and ends at distance 4.
    for (std::size_t distance = 1; distance <= origin || origin + distance < count; ++distance) {
        // At each distance the later index is tried before the earlier one.
        if (origin + distance < count && array.objectAt(origin + distance).get() == object) {
            return origin + distance;
        }
        if (distance <= origin && array.objectAt(origin - distance).get() == object) {
            return origin - distance;
        }
    }
    return std::nullopt;
}

IndexSet ArraySearch::indexSetOfObject(const ArrangedObjects& array, const StoredObject* object) {
    IndexSet found;
    for (std::size_t index = 0; index < array.count(); ++index) {
        if (array.objectAt(index).get() == object) {
            found.add(index);
        }
    }
    return found;
}

ArraySearch::ObjectPtr ArraySearch::neighborAfterIndex(const ArrangedObjects& array, Index index,
                                                       bool wrapAround) {
    const std::size_t count = array.count();
    if (count == 0) {
        return nullptr;
    }
    // Without a usable index, the first element is the neighbor, as though the search started
    // before the array.
    if (!index || *index >= count) {
        return array.objectAt(0);
    }
    if (*index + 1 < count) {
        return array.objectAt(*index + 1);
    }
    // At the last element this wraps to the first or gives none; with a single element and
    // wrapping, the neighbor is that element itself.
    return wrapAround ? array.objectAt(0) : nullptr;
}

ArraySearch::ObjectPtr ArraySearch::neighborBeforeIndex(const ArrangedObjects& array, Index index,
                                                        bool wrapAround) {
    const std::size_t count = array.count();
    if (count == 0) {
        return nullptr;
    }
    if (!index || *index >= count) {
        return array.objectAt(count - 1);
    }
    if (*index > 0) {
        return array.objectAt(*index - 1);
    }
    return wrapAround ? array.objectAt(count - 1) : nullptr;
}

}  // namespace Quillbox
