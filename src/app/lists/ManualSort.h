// ManualSort: the constants of the order the user arranges by hand (sort tag 5): by rank, then by
// creation date. A clipping never placed by hand has the default rank, which is also the lowest
// rank the rank controller hands out, so new clippings stay at the front of the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quillbox {

class ManualSort {
  public:
    static constexpr int kSortTag = 5;
    static constexpr std::int64_t kDefaultRankInList = 0;

    static std::vector<std::string> contentsKeysUsed() { return {"rankInList", "creationDate"}; }
};

}  // namespace Quillbox
