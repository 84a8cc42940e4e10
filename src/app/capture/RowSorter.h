// RowSorter: what the core controller asks of the order the panel shows when it changes values
// that orders read (a duplicate's new dates, a paste's use statistics, filing into a list):
// whether the shown order reads any of them, and moving rows to their sorted places with the
// move announcement the table animates. The panel's sort controller is the one the program
// installs. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Quillbox {

class StoredObject;

class RowSorter {
  public:
    virtual ~RowSorter() = default;

    // Whether the shown order reads any of these clipping key paths.
    virtual bool sortsAnyOfContentsKeys(const std::vector<std::string>& keys) const = 0;
    // Moves the rows of these clippings to their sorted places; those not shown are skipped.
    virtual void moveOutOfOrderObjects(
        const std::vector<std::shared_ptr<StoredObject>>& objects) = 0;
};

}  // namespace Quillbox
