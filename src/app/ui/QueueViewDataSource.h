// QueueViewDataSource: dragging rows of the clipping table. Rows leave the panel as the first
// pasteboard item of each clipping, written through the history's contents transformer, plus an
// empty item of the private drag type that marks a drag from this table. Dropped back onto the
// table, above a row, they take that place in the manual order (primary sort tag 5): the rank
// controller gives them ranks there and the sort controller moves the rows. Drops are refused in
// any other order, on a row, or where the rows already are.
//
// The drag holds the dragged clippings (it read them to write them out): the drop, which writes
// their ranks, then reads no more rows than the neighbours of the drop place, whatever the size of
// the list.
//
// The drop does not save the context; the new ranks go with its next save.
// Lifetime: everything given to the constructor must outlive it. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/PasteboardItem.h"
#include "store/IndexSet.h"

namespace Quillbox {

class DisplayListController;
class PasteboardContentsQueue;
class SortController;
class StoredObject;

class QueueViewDataSource {
  public:
    static constexpr char kLocalDragAndDropType[] = "Quillbox.LocalDragAndDropType";

    QueueViewDataSource(PasteboardContentsQueue& history, DisplayListController& displayLists,
                        SortController& sortController)
        : history_(history), displayLists_(displayLists), sortController_(sortController) {}

    // Whether rows may be reordered by dragging: the current list is in the manual order.
    bool reorderingEnabled() const;

    // Starts dragging `rows`: the items to put on the dragging pasteboard.
    std::vector<PasteboardItem> beginDrag(const IndexSet& rows);
    void endDrag() {
        draggedRows_.reset();
        draggedObjects_.clear();
    }

    // A drop at `row`, above it or (`onRow`) on it.
    bool validateDrop(std::size_t row, bool onRow) const;
    // Answers whether the drop was taken.
    bool acceptDrop(std::size_t row, bool onRow);

  private:
    PasteboardContentsQueue& history_;
    DisplayListController& displayLists_;
    SortController& sortController_;
    std::optional<IndexSet> draggedRows_;
    std::vector<std::shared_ptr<StoredObject>> draggedObjects_;
};

}  // namespace Quillbox
