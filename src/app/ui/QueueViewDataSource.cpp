/*
 * Serves drag and drop for the history table: a drag records its rows and writes each row's
 * transformed contents behind a local marker item, and a drop between rows renumbers manual ranks
 * and asks the sort controller to move the rows. Reordering is possible only while the current
 * display list sorts manually.
 */
#include "app/ui/QueueViewDataSource.h"

#include "app/capture/PasteboardContentsQueue.h"
#include "app/lists/DisplayListController.h"
#include "app/lists/ManualSort.h"
#include "app/lists/RankController.h"
#include "app/lists/SortController.h"

namespace Quillbox {

bool QueueViewDataSource::reorderingEnabled() const {
    const DisplayList* current = displayLists_.currentDisplayList();
    // With no current display list, dragging to reorder is off.
    return current && current->sortTag1() == ManualSort::kSortTag;
}

std::vector<PasteboardItem> QueueViewDataSource::beginDrag(const IndexSet& rows) {
    draggedRows_ = rows;
    draggedObjects_.clear();
    PasteboardItem marker;
    // The marker comes first, so the drop side can tell a drag that started in this table.
    marker.setData(kLocalDragAndDropType, ByteArray());
    std::vector<PasteboardItem> items{marker};
    // Rows past the end are skipped; each row contributes only its first written item.
    for (std::size_t row : rows) {
        if (row >= history_.count()) {
            continue;
        }
        auto contents = std::static_pointer_cast<PasteboardContents>(history_.objectAt(row));
        draggedObjects_.push_back(contents);
        auto written = history_.contentsTransformer().pasteboardItems(*contents);
        if (!written.empty()) {
            items.push_back(std::move(written.front()));
        }
    }
    return items;
}

bool QueueViewDataSource::validateDrop(std::size_t row, bool onRow) const {
    // Drops go between rows only, from a drag this table started; `row` equal to the count means
    // after the last row.
    return !onRow && draggedRows_ && reorderingEnabled() && row <= history_.count();
}

bool QueueViewDataSource::acceptDrop(std::size_t row, bool onRow) {
    if (!validateDrop(row, onRow)) {
        return false;
    }
    auto contentsAt = [this](std::size_t index) {
        return std::static_pointer_cast<PasteboardContents>(history_.objectAt(index));
    };
    IndexSet renumbered;
    // The rank callbacks read and write the history rows in place, and the write callback collects
    // every renumbered index.
    RankController ranks(
        [&](std::size_t index) {
            return contentsAt(index)->rankInList().value_or(ManualSort::kDefaultRankInList);
        },
        [&](std::size_t index, std::int64_t rank) {
            renumbered.add(index);
            contentsAt(index)->setRankInList(rank);
        });
    ranks.setMinRank(ManualSort::kDefaultRankInList);
    ranks.setReverse(displayLists_.currentDisplayList()->reverseSort());
    const IndexSet destination = ranks.updateRanks(history_.count(), *draggedRows_, row);
    // An unmoved selection writes no order change and the drop is refused.
    if (destination == *draggedRows_) {
        return false;
    }
    // Still at the places the ranks were written for: the history finds them there.
    history_.willChangeSortValuesAt(renumbered);
    // The dragged rows now hold new ranks, so the sort controller is asked to move them to their
    // new places.
    sortController_.moveOutOfOrderRows(*draggedRows_);
    return true;
}

}  // namespace Quillbox
