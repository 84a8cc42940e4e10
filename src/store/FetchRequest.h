// FetchRequest: what a context fetch or count asks for: the objects of one entity that match a
// predicate, in the order of the sort descriptors, after skipping `offset` of them, at most `limit`
// (0: no limit). Ties are broken by row ID in the direction of the last sort descriptor (ascending
// without one); an unsaved object counts as newer than every saved one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/Predicate.h"
#include "store/SortDescriptor.h"

namespace Quillbox {

struct FetchRequest {
    std::string entityName{};
    Predicate predicate{};
    std::vector<SortDescriptor> sortDescriptors{};
    std::size_t limit = 0;
    std::size_t offset = 0;
};

}  // namespace Quillbox
