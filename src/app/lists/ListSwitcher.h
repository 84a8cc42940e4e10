// ListSwitcher: the navigation history of display lists behind the panel's list pop-up and the
// shortcuts that cycle through lists. It wraps around, fills itself from the pop-up's menu the
// first time it is used, and has every selection it makes shown by its delegate (the list
// pop-up's controller), which loads the display list.
//
// Lifetime: the delegate must outlive the switcher. Main thread only.
#pragma once

#include <vector>

#include "app/lists/HistoryTracker.h"

namespace Quillbox {

class DisplayList;

class ListSwitcher : public HistoryTracker<DisplayList*> {
  public:
    class Delegate {
      public:
        virtual ~Delegate() = default;
        // The display lists of the list pop-up's items, in menu order.
        virtual std::vector<DisplayList*> menuDisplayLists() = 0;
        virtual DisplayList* currentDisplayList() = 0;
        virtual void showDisplayList(DisplayList* displayList) = 0;
    };

    explicit ListSwitcher(Delegate& delegate) : delegate_(delegate) { setWrapsAround(true); }

    void setSelectedIndex(long index) override;
    void navigateToObject(DisplayList* const& displayList, bool removeDuplicates) override;
    void navigateForward() override;
    void navigateBack() override;

    // Takes the menu's display lists and selects the current one (or the first) without showing.
    void setup();

  private:
    void setupIfEmpty();

    Delegate& delegate_;
};

}  // namespace Quillbox
