/*
 * Overrides of the history tracker that fill an empty history from the delegate's menu before any
 * navigation, and have the delegate show the list at each valid index the tracker selects.
 */
#include "app/lists/ListSwitcher.h"

#include <algorithm>

namespace Quillbox {

void ListSwitcher::setSelectedIndex(long index) {
    HistoryTracker::setSelectedIndex(index);
    // The base class records any index, but only one inside the arranged lists is shown: -1 or an
    // index past the end shows nothing.
    if (index >= 0 && static_cast<std::size_t>(index) < arrangedObjects().size()) {
        delegate_.showDisplayList(arrangedObjects()[static_cast<std::size_t>(index)]);
    }
}

void ListSwitcher::navigateToObject(DisplayList* const& displayList, bool removeDuplicates) {
    setupIfEmpty();
    HistoryTracker::navigateToObject(displayList, removeDuplicates);
}

void ListSwitcher::navigateForward() {
    setupIfEmpty();
    HistoryTracker::navigateForward();
}

void ListSwitcher::navigateBack() {
    setupIfEmpty();
    HistoryTracker::navigateBack();
}

void ListSwitcher::setup() {
    auto lists = delegate_.menuDisplayLists();
    // The current list is looked up before `lists` is moved away below; when it is not in the menu
    // the first entry is chosen, e.g. menu [A, B, C] with current C stores 2.
    auto current = std::find(lists.begin(), lists.end(), delegate_.currentDisplayList());
    if (lists.empty()) {
        storeSelectedIndex(-1);
    } else {
        storeSelectedIndex(current == lists.end() ? 0 : static_cast<long>(current - lists.begin()));
    }
    setArrangedObjects(std::move(lists));
}

void ListSwitcher::setupIfEmpty() {
    if (arrangedObjects().empty()) {
        setup();
    }
}

}  // namespace Quillbox
