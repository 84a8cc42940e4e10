// ClippingSortDescriptors: the sort descriptors of the history's sort orders, by sort tag:
//   1 creation date, 2 shortcuts on top, 3 last use date, 4 use count, 5 manual (rank in list,
//   then creation date), 6 favourites on top (the name of the clipping's user list),
//   7 alphabetical (by name or text; see ClippingSortKey).
// Not reversed, each order puts first what its name promises: the newest, the clippings with
// shortcuts, the last used, the most used, the lowest rank, the starred, A before Z. Any other tag
// has no descriptors.
//
// Every order runs in SQL over an index that ends in the row ID (ClippingSortSchema makes them):
// the alphabetical and favourites orders sort by derived columns of the clipping, and the shortcut
// order's comparators are scoped to the few clippings that have a shortcut, which a fetch sorts in
// memory. Comparators never load more than the compared clippings and their items wrappers.
//
// Holds the "SortByNamesFirst" setting and the display text of key-code shortcuts (which depends
// on the keyboard layout) that the comparators use; the descriptors it returns keep a copy of
// both, so make a new one when either changes.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/shortcuts/KeyCodeAndModifiers.h"
#include "store/SortDescriptor.h"

namespace Quillbox {

class ClippingSortDescriptors {
  public:
    static constexpr int kFirstSortTag = 1;
    static constexpr int kLastSortTag = 7;

    // The display text of a key-code shortcut, e.g. its modifier symbols and key name.
    using ShortcutDisplayText = std::function<std::string(const KeyCodeAndModifiers&)>;

    ClippingSortDescriptors(bool sortByNamesFirst, ShortcutDisplayText shortcutDisplayText);

    std::vector<SortDescriptor> forSortTag(int tag, bool reverse) const;
    // A display list's order: its primary tag's descriptors, then its secondary tag's, all with its
    // reverse flag; none when the primary tag has none.
    std::vector<SortDescriptor> forSortTags(int primary, int secondary, bool reverse) const;

    // The secondary tag after choosing `chosen` as the primary tag of a list whose primary tag was
    // `previous` and secondary tag `secondary`: unchanged when the primary is chosen again; the
    // previous primary for the orders with many ties (2, 4, 6, 7), except that a shortcut, manual
    // or favourites order becomes creation date; none for the others.
    static int secondaryTagAfterChoosing(int chosen, int previous, int secondary);
    // Every (primary, secondary) pair that choosing tags can produce.
    static std::vector<std::pair<int, int>> sortTagPairs();

    // The comparator of shortcut texts: key-code shortcuts by display text (lowercased when they
    // have no modifiers), before any other text; other texts as they are.
    int compareShortcuts(const std::string& a, const std::string& b) const;

  private:
    bool sortByNamesFirst_;
    ShortcutDisplayText shortcutDisplayText_;
};

}  // namespace Quillbox
