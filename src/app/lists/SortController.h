// SortController: the sort order of the current display list. It turns a display list's sort
// settings into the history controller's sort descriptors (every order runs in SQL over an index,
// see ClippingSortDescriptors), changes them from the sort menu, answers the menu's check marks,
// and keeps the shown order right when a clipping's sort keys change under it: rows are moved to
// their sorted places with a move announcement (rowsWillMove) that lets the table animate them.
//
// In the alphabetical order it watches the context: a clipping renamed or given new text moves
// 0.3 s later, found again by its object at that moment (it may have moved or gone meanwhile);
// when it is the selected, freshly copied clipping (at most 2 s old), the table is asked to
// scroll to it 0.3 s after that.
//
// Lifetime: the defaults, history, display-list controller, run loop and context must outlive
// it. The context observation starts one run-loop turn after construction, so that the set-up's
// own changes do not count, and ends with the controller. Main thread only.
#pragma once

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <memory>
#include <string>
#include <vector>

#include "app/capture/RowSorter.h"
#include "app/lists/ClippingSortDescriptors.h"
#include "platform/Timer.h"
#include "store/ContextChanges.h"
#include "store/IndexSet.h"
#include "store/MovementChange.h"
#include "store/SortDescriptor.h"

namespace Quillbox {

class ArrayController;
class DisplayList;
class DisplayListController;
class ObjectContext;
class RunLoop;
class StoredObject;
class UserDefaults;

class SortController final : public RowSorter {
  public:
    static constexpr char kSortByNamesFirst[] = "SortByNamesFirst";
    static constexpr char kSecondarySuffix[] = " (Secondary)";
    static constexpr int kAlphabeticalTag = 7;
    static constexpr int kFavoritesOnTopTag = 6;
    static constexpr double kMoveDelay = 0.3;
    static constexpr double kFreshClippingAge = 2.0;

    // One item of the sort menu as validation leaves it; `tag` 0 for the reverse item.
    struct MenuItem {
        int tag = 0;
        bool isReverseItem = false;
        std::string title;
        bool enabled = true;
        bool checked = false;
    };

    SortController(UserDefaults& defaults, ArrayController& history,
                   DisplayListController& displayLists, RunLoop& runLoop,
                   std::shared_ptr<ObjectContext> context,
                   ClippingSortDescriptors::ShortcutDisplayText shortcutDisplayText);
    ~SortController() override;
    SortController(const SortController&) = delete;
    SortController& operator=(const SortController&) = delete;

    // The clipping key paths an order reads; none for an unknown tag.
    static std::vector<std::string> contentsKeysUsedBySortTag(int tag);
    // The secondary tag follows the rule of ClippingSortDescriptors::secondaryTagAfterChoosing.
    static void addNewSortTag(int tag, DisplayList& displayList);

    std::vector<SortDescriptor> sortDescriptorsForSortTag(int tag, bool reverse) const;
    std::vector<SortDescriptor> sortDescriptorsForList(const DisplayList& displayList) const;
    // Sets the history's order to the display list's (refetching it).
    void sortQueueForList(const DisplayList& displayList);

    // Sort menu actions on the current display list.
    void selectSort(int tag);
    // `itemWasChecked`: the reverse item's state before the click.
    void reverseOrder(bool itemWasChecked);
    void updateMenuItem(MenuItem& item) const;

    // Moves the rows at these indexes of the history to their sorted places, announcing the move
    // on rowsWillMove first; afterwards the announcement knows where they went.
    void moveOutOfOrderRows(const IndexSet& rows);
    // RowSorter, for the current display list. moveOutOfOrderObjects finds the clippings in the
    // history now and moves their rows as moveOutOfOrderRows does.
    bool sortsAnyOfContentsKeys(const std::vector<std::string>& keys) const override;
    void moveOutOfOrderObjects(const std::vector<std::shared_ptr<StoredObject>>& objects) override;
    boost::signals2::signal<void(const std::shared_ptr<MovementChange>&)>& rowsWillMove() {
        return rowsWillMove_;
    }
    // Asks the table to scroll its selected row into view.
    boost::signals2::signal<void()>& scrollToSelectedRow() { return scrollToSelectedRow_; }

  private:
    void sortedObjectsDidChange(const ContextChanges& changes);
    void moveRenamed(const std::vector<std::shared_ptr<StoredObject>>& renamed);

    UserDefaults& defaults_;
    ArrayController& history_;
    DisplayListController& displayLists_;
    RunLoop& runLoop_;
    std::shared_ptr<ObjectContext> context_;
    ClippingSortDescriptors::ShortcutDisplayText shortcutDisplayText_;
    boost::signals2::signal<void(const std::shared_ptr<MovementChange>&)> rowsWillMove_;
    boost::signals2::signal<void()> scrollToSelectedRow_;
    boost::signals2::scoped_connection contextConnection_;
    std::unique_ptr<Timer> observeTimer_;
    std::vector<std::unique_ptr<Timer>> moveTimers_;
};

}  // namespace Quillbox
