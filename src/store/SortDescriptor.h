// SortDescriptor: one key of a fetch's order. A descriptor with a key path (attributes and to-ones,
// optionally through to-ones) sorts in SQL, nil first when ascending. A descriptor with a
// comparator sorts in memory: the comparator receives the two objects (its key path names what it
// reads, for callers that ask which keys an order uses) and answers negative, zero or positive; a
// fetch that has one reads every matching row before it applies its offset and limit.
#pragma once

#include <functional>
#include <string>

namespace Quillbox {

class StoredObject;

struct SortDescriptor {
    using Comparator = std::function<int(StoredObject& a, StoredObject& b)>;

    std::string keyPath{};
    bool ascending = true;
    Comparator comparator{};
};

}  // namespace Quillbox
