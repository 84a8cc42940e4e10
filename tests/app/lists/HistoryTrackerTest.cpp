#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lists/HistoryTracker.h"
#include "app/lists/ListSwitcher.h"

namespace Quillbox::Testing {
namespace {

// A tracker of letters, written as the entries with the selected one in brackets: "a[b]c".
std::string describe(const HistoryTracker<char>& tracker) {
    std::string text;
    for (std::size_t i = 0; i < tracker.arrangedObjects().size(); ++i) {
        const bool selected = static_cast<long>(i) == tracker.selectedIndex();
        text += selected ? "[" : "";
        text += tracker.arrangedObjects()[i];
        text += selected ? "]" : "";
    }
    return text;
}

HistoryTracker<char> trackerOf(const std::string& letters, long selected, bool wraps = false) {
    HistoryTracker<char> tracker;
    tracker.setArrangedObjects({letters.begin(), letters.end()});
    tracker.setSelectedIndex(selected);
    tracker.setWrapsAround(wraps);
    return tracker;
}

TEST(HistoryTrackerTest, NavigatesLikeABrowserHistory) {
    HistoryTracker<char> tracker;
    EXPECT_EQ(tracker.selectedIndex(), -1);
    tracker.navigateForwardToObject('a');
    tracker.navigateForwardToObject('b');
    tracker.navigateForwardToObject('b');  // the selected one again: no duplicate neighbour
    tracker.navigateForwardToObject('c');
    EXPECT_EQ(describe(tracker), "ab[c]");
    tracker.navigateBack();
    tracker.navigateBack();
    tracker.navigateBack();  // stays at the first without wrapping
    EXPECT_EQ(describe(tracker), "[a]bc");
    tracker.navigateForwardToObject('d');  // drops what was ahead
    EXPECT_EQ(describe(tracker), "a[d]");
    tracker.navigateForward();
    EXPECT_EQ(describe(tracker), "a[d]");
    tracker.navigateToObject('a', true);
    EXPECT_EQ(describe(tracker), "d[a]");
    tracker.navigateToObject('d', false);
    EXPECT_EQ(describe(tracker), "da[d]");
}

TEST(HistoryTrackerTest, RemovingAnEntrySelectsTheOneThatTakesItsPlace) {
    struct Case {
        std::string letters;
        long selected;
        bool wraps;
        char removed;
        long adjusted;
        std::string after;
    };
    const Case cases[] = {
        {"abcd", 2, false, 'c', 1, "a[b]d"},  // the selected one: the entry before it
        {"abcd", 2, false, 'a', 1, "b[c]d"},  // one before it: the selection stays on its entry
        {"abab", 3, false, 'a', 1, "b[b]"},   // every occurrence goes
        {"abcd", 0, false, 'a', -1, "[b]cd"},
        {"abcd", 0, true, 'a', -1, "bc[d]"},  // the first went: the last when wrapping
        {"a", 0, true, 'a', -1, ""},
        // Nothing selected: nothing is picked for the user, wrapping or not.
        {"abcd", -1, true, 'b', -1, "acd"},
        {"abcd", -1, false, 'b', -1, "acd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters + " without " + c.removed);
        auto probe = trackerOf(c.letters, c.selected, c.wraps);
        EXPECT_EQ(probe.removeObjectWithoutChangingSelectedIndex(c.removed), c.adjusted);
        auto tracker = trackerOf(c.letters, c.selected, c.wraps);
        tracker.removeObjectFromHistory(c.removed);
        EXPECT_EQ(describe(tracker), c.after);
    }
}

// A switcher over three named "display lists" (only their addresses matter).
class SwitcherDelegate : public ListSwitcher::Delegate {
  public:
    std::vector<DisplayList*> menuDisplayLists() override { return menu; }
    DisplayList* currentDisplayList() override { return current; }
    void showDisplayList(DisplayList* displayList) override {
        shown.push_back(displayList);
        current = displayList;
    }

    std::vector<DisplayList*> menu;
    DisplayList* current = nullptr;
    std::vector<DisplayList*> shown;
};

DisplayList* fakeList(int n) {
    static char lists[4];
    return reinterpret_cast<DisplayList*>(&lists[n]);
}

TEST(ListSwitcherTest, FillsFromTheMenuWrapsAroundAndShowsWhatItSelects) {
    SwitcherDelegate delegate;
    delegate.menu = {fakeList(0), fakeList(1), fakeList(2)};
    delegate.current = fakeList(1);
    ListSwitcher switcher(delegate);
    switcher.navigateForward();  // fills itself at the current list, then moves on
    EXPECT_EQ(switcher.selectedIndex(), 2);
    switcher.navigateForward();
    EXPECT_EQ(switcher.selectedIndex(), 0);
    switcher.navigateBack();
    EXPECT_EQ(delegate.shown, (std::vector<DisplayList*>{fakeList(2), fakeList(0), fakeList(2)}));

    switcher.removeObjectFromHistory(fakeList(0));
    EXPECT_EQ(switcher.arrangedObjects(), (std::vector<DisplayList*>{fakeList(1), fakeList(2)}));
    EXPECT_EQ(delegate.shown.back(), fakeList(2));

    switcher.setSelectedIndex(-1);
    const auto shownBefore = delegate.shown.size();
    switcher.removeObjectFromHistory(fakeList(1));
    EXPECT_EQ(delegate.shown.size(), shownBefore) << "showed a list nobody picked";
}

}  // namespace
}  // namespace Quillbox::Testing
