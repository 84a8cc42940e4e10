#include "store/ArraySearch.h"

#include <unordered_map>

namespace Quillbox {

IndexSet ArraySearch::indexSetOfObjects(const ObjectList& array, const ObjectList& objects,
                                        bool searchForward) {
    std::unordered_map<const StoredObject*, std::size_t> wanted;
    for (const auto& object : objects) {
        ++wanted[object.get()];
    }
    std::size_t unmatched = objects.size();
    std::vector<std::size_t> found;
    for (std::size_t step = 0; step < array.size() && unmatched > 0; ++step) {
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

}  // namespace Quillbox
