/*
 * Turns sort tags into the history's sort descriptors through ClippingSortDescriptors, reading the
 * SortByNamesFirst default anew each time. Menu actions edit the current display list's tags, then
 * reset the history's descriptors. Rows out of order move through a MovementChange announced on
 * rowsWillMove before the history rearranges. Context changes reach sortedObjectsDidChange once a
 * zero-delay timer has connected the observer. Renamed clippings gathered there go to moveRenamed
 * on a delayed timer, which finds them again and may schedule a scroll; every timer is owned by
 * the controller.
 */
#include "app/lists/SortController.h"

#include <algorithm>
#include <iterator>

#include "app/lists/DisplayListController.h"
#include "app/lists/ManualSort.h"
#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "store/ArrayController.h"
#include "store/ArraySearch.h"
#include "store/Key.h"
#include "store/ObjectContext.h"
#include "tern/Error.h"

namespace Quillbox {

SortController::SortController(UserDefaults& defaults, ArrayController& history,
                               DisplayListController& displayLists, RunLoop& runLoop,
                               std::shared_ptr<ObjectContext> context,
                               ClippingSortDescriptors::ShortcutDisplayText shortcutDisplayText)
    : defaults_(defaults),
      history_(history),
      displayLists_(displayLists),
      runLoop_(runLoop),
      context_(std::move(context)),
      shortcutDisplayText_(std::move(shortcutDisplayText)) {
    // Registered so that boolForKey answers true for SortByNamesFirst until the user sets it.
    defaults_.registerDefaults({{kSortByNamesFirst, true}});
    // The timer is held in observeTimer_ and the connection is scoped, so neither can run after
    // the controller is gone.
    observeTimer_ = runLoop_.scheduleTimer(0, false, [this](Timer&) {
        contextConnection_ = context_->objectsDidChange().connect(
            [this](const ContextChanges& changes) { sortedObjectsDidChange(changes); });
    });
}

SortController::~SortController() = default;

// Tags 1 to 4 read one clipping key each, 5 defers to ManualSort, and 6 and 7 read key paths
// through related objects.
std::vector<std::string> SortController::contentsKeysUsedBySortTag(int tag) {
    switch (tag) {
        case 1:
            return {"creationDate"};
        case 2:
            return {"shortcut"};
        case 3:
            return {"lastUseDate"};
        case 4:
            return {"useCount"};
        case ManualSort::kSortTag:
            return ManualSort::contentsKeysUsed();
        case kFavoritesOnTopTag:
            return {"list.name"};
        case kAlphabeticalTag:
            return {"name", "itemsWrapper.string"};
        default:
            return {};
    }
}

void SortController::addNewSortTag(int tag, DisplayList& displayList) {
    const int previous = displayList.sortTag1();
    // Choosing the current primary again leaves both tags as they are.
    if (tag == previous) {
        return;
    }
    // The secondary is worked out before the primary is overwritten, because the rule needs the
    // previous primary.
    displayList.setSortTag2(
        ClippingSortDescriptors::secondaryTagAfterChoosing(tag, previous, displayList.sortTag2()));
    displayList.setSortTag1(tag);
}

std::vector<SortDescriptor> SortController::sortDescriptorsForSortTag(int tag, bool reverse) const {
    // A new ClippingSortDescriptors per call, so a changed SortByNamesFirst default takes effect
    // at the next sort.
    return ClippingSortDescriptors(defaults_.boolForKey(kSortByNamesFirst), shortcutDisplayText_)
        .forSortTag(tag, reverse);
}

std::vector<SortDescriptor> SortController::sortDescriptorsForList(
    const DisplayList& displayList) const {
    return ClippingSortDescriptors(defaults_.boolForKey(kSortByNamesFirst), shortcutDisplayText_)
        .forSortTags(displayList.sortTag1(), displayList.sortTag2(), displayList.reverseSort());
}

void SortController::sortQueueForList(const DisplayList& displayList) {
    history_.setSortDescriptors(sortDescriptorsForList(displayList));
}

void SortController::selectSort(int tag) {
    // With no current display list, the menu action does nothing.
    if (auto* current = displayLists_.currentDisplayList()) {
        addNewSortTag(tag, *current);
        sortQueueForList(*current);
    }
}

void SortController::reverseOrder(bool itemWasChecked) {
    if (auto* current = displayLists_.currentDisplayList()) {
        // The item still shows its old state, so the new flag is its negation: clicking a checked
        // item stops reversing.
        current->setReverseSort(!itemWasChecked);
        sortQueueForList(*current);
    }
}

void SortController::updateMenuItem(MenuItem& item) const {
    // Checks are cleared and a suffix from an earlier validation is removed first, so repeated
    // validations never give "Date (Secondary) (Secondary)".
    item.checked = false;
    const std::string suffix = kSecondarySuffix;
    if (item.title.size() >= suffix.size() &&
        item.title.compare(item.title.size() - suffix.size(), suffix.size(), suffix) == 0) {
        item.title.erase(item.title.size() - suffix.size());
    }
    const DisplayList* current = displayLists_.currentDisplayList();
    if (item.isReverseItem) {
        item.enabled = true;
        item.checked = current && current->reverseSort();
        return;
    }
    if (item.tag == kFavoritesOnTopTag) {
        // Offered only for a display list with no user list behind it, and not for the unstarred
        // list, whose clippings have no list name to order by.
        item.enabled = current && !current->list() && current != displayLists_.unstarredList();
    }
    if (!current || item.tag == 0) {
        return;
    }
    // The primary gets a plain check; the secondary gets a check and the suffix, e.g. "Date"
    // becomes "Date (Secondary)".
    if (item.tag == current->sortTag1()) {
        item.checked = true;
    } else if (item.tag == current->sortTag2()) {
        item.checked = true;
        item.title += suffix;
    }
}

void SortController::moveOutOfOrderRows(const IndexSet& rows) {
    const DisplayList* current = displayLists_.currentDisplayList();
    // With no current list the search runs forward, as it does for an unreversed list.
    const bool forward = !current || !current->reverseSort();
    auto change = MovementChange::moveFrom(rows);
    change->willFindToIndexSetAfterChangeViaForwardSearch(forward);
    // Listeners receive the change first, then its handler runs with true on the history before
    // rearranging, so both see the rows at their old places.
    rowsWillMove_(change);
    change->observe()(history_, true);
    history_.rearrangeObjects();
    // The table runs the handler itself when it observes the change; without one, find the new
    // places here, so that the announcement is complete either way.
    if (!change->toIndexSet()) {
        change->observe()(history_, false);
    }
}

bool SortController::sortsAnyOfContentsKeys(const std::vector<std::string>& keys) const {
    const DisplayList* current = displayLists_.currentDisplayList();
    return current && current->sortsAnyOfContentsKeys(keys);
}

void SortController::moveOutOfOrderObjects(
    const std::vector<std::shared_ptr<StoredObject>>& objects) {
    IndexSet rows;
    const bool forward =
        !displayLists_.currentDisplayList() || !displayLists_.currentDisplayList()->reverseSort();
    // Deleted objects are skipped and an object absent from the history adds no row; when no row
    // is found, nothing is announced.
    for (const auto& object : objects) {
        if (object->isDeleted()) {
            continue;
        }
        // The object has not been placed again since its sort keys changed, so binary search
        // may miss it; the history's own search falls back to a scan from the likely side.
        auto found = history_.indexSetOfObjects({object}, forward);
        for (std::size_t index : found) {
            rows.add(index);
        }
    }
    if (!rows.empty()) {
        moveOutOfOrderRows(rows);
    }
}

void SortController::sortedObjectsDidChange(const ContextChanges& changes) {
    const DisplayList* current = displayLists_.currentDisplayList();
    // Renames are acted on only while the current order uses the alphabetical tag; otherwise the
    // change is ignored.
    if (!current || !current->hasSortTag(kAlphabeticalTag)) {
        return;
    }
    auto inserted = [&](const StoredObject* object) {
        return std::any_of(changes.inserted.begin(), changes.inserted.end(),
                           [&](const auto& other) { return other.get() == object; });
    };
    auto changedKey = [&](const StoredObject& object, const char* key) {
        const auto& keys = changes.keysChanged(object);
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    std::vector<std::shared_ptr<StoredObject>> renamed;
    // Clippings count as renamed when their own name changed, or when the string of their text
    // wrapper changed; each wrapper maps to one fetched clipping, and a failed fetch drops only
    // that wrapper.
    for (const auto& object : changes.updated) {
        const std::string& entity = object->entity().name();
        if (entity == EntityName::kContents && changedKey(*object, "name")) {
            renamed.push_back(object);
        } else if (entity == EntityName::kItemsWrapper && changedKey(*object, "string")) {
            // Wrappers do not point back at their clipping; a text edit touches one or two.
            try {
                auto owners = context_->fetch({.entityName = EntityName::kContents,
                                               .predicate = Key("itemsWrapper") == object,
                                               .limit = 1});
                renamed.insert(renamed.end(), owners.begin(), owners.end());
            } catch (const Tern::Error&) {
                // Its row stays where it is until the list is sorted again.
            }
        }
    }
    // Clippings inserted in the same change are not moved here.
    std::erase_if(renamed, [&](const auto& object) { return inserted(object.get()); });
    if (renamed.empty()) {
        return;
    }
    // Fired timers are pruned before a new one is added, so the vector holds only pending ones.
    std::erase_if(moveTimers_, [](const auto& timer) { return !timer->isValid(); });
    // The renamed objects are captured by copy, which keeps them alive until the timer fires.
    moveTimers_.push_back(runLoop_.scheduleTimer(
        kMoveDelay, false, [this, renamed](Timer&) { moveRenamed(renamed); }));
}

void SortController::moveRenamed(const std::vector<std::shared_ptr<StoredObject>>& renamed) {
    // Rows are found again now: others may have moved or gone in the meantime.
    std::vector<std::shared_ptr<StoredObject>> objects;
    // Objects deleted during the delay are left out.
    std::copy_if(renamed.begin(), renamed.end(), std::back_inserter(objects),
                 [](const auto& object) { return !object->isDeleted(); });
    moveOutOfOrderObjects(objects);
    auto selected = history_.selectedObjects();
    if (selected.empty()) {
        return;
    }
    auto clipping = std::dynamic_pointer_cast<PasteboardContents>(selected.front());
    // Scrolling concerns only the first selected object, and only when it is a clipping among the
    // ones just moved.
    if (!clipping || std::find(objects.begin(), objects.end(), selected.front()) == objects.end()) {
        return;
    }
    const auto created = clipping->creationDate();
    if (!created) {
        return;
    }
    // The age in seconds comes from the run loop's clock; a creation date in the future gives a
    // negative age and never scrolls. E.g. created at 100 s and now 101.5 s gives an age of 1.5 s,
    // which is at most 2, so the scroll is scheduled.
    const double age = runLoop_.clock().now() - secondsSince1970(*created);
    if (age >= 0 && age <= kFreshClippingAge) {
        moveTimers_.push_back(
            runLoop_.scheduleTimer(kMoveDelay, false, [this](Timer&) { scrollToSelectedRow_(); }));
    }
}

}  // namespace Quillbox
