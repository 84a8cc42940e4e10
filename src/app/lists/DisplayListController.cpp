/*
 * Owns the display lists and tracks the one the panel shows. The three fixed lists are members,
 * and user-list ones are made on first use, one per list object, in favoritesLists_.
 * loadDisplayList applies the filters, makes the list current, saves its type and list URI, and
 * refetches the history. displayListInUserDefaults turns the saved type and URI back into a list.
 */
#include "app/lists/DisplayListController.h"

#include "app/lists/SortController.h"
#include "platform/UserDefaults.h"
#include "store/ArrayController.h"
#include "store/ObjectContext.h"
#include "tern/Error.h"

namespace Quillbox {

DisplayListController::DisplayListController(UserDefaults& defaults, ArrayController& history)
    : defaults_(defaults),
      history_(history),
      allList_(defaults),
      unstarredList_(defaults),
      myShortcutsList_(defaults) {}

DisplayList* DisplayListController::favoritesList(
    const std::shared_ptr<PasteboardContentsList>& list) {
    // operator[] inserts an empty entry for a new list, which is filled here, so each list object
    // keeps one FavoritesList until it is removed.
    auto& entry = favoritesLists_[list];
    if (!entry) {
        entry = std::make_unique<FavoritesList>(defaults_, list);
    }
    return entry.get();
}

DisplayListController::Type DisplayListController::typeOfDisplayList(
    const DisplayList* displayList) const {
    // A display list with a user list is checked first; the rest match by pointer identity, and
    // anything else, null included, reads as kAll.
    if (displayList && displayList->list()) {
        return kUserList;
    }
    if (displayList == &unstarredList_) {
        return kUnstarred;
    }
    if (displayList == &myShortcutsList_) {
        return kMyShortcuts;
    }
    return kAll;
}

DisplayList* DisplayListController::displayListOfType(
    std::int64_t type, const std::shared_ptr<PasteboardContentsList>& list) {
    switch (type) {
        case kAll:
            return allList();
        case kUnstarred:
            return unstarredList();
        case kMyShortcuts:
            return myShortcutsList();
        case kUserList:
            // A user-list type without a list gives null.
            return list ? favoritesList(list) : nullptr;
        default:
            return nullptr;
    }
}

void DisplayListController::setCurrentDisplayList(DisplayList* displayList) {
    // Only a real change is saved, so choosing the current list again writes nothing.
    if (displayList != current_) {
        current_ = displayList;
        saveDisplayListInUserDefaults(displayList);
    }
}

void DisplayListController::saveDisplayListInUserDefaults(const DisplayList* displayList) {
    if (displayList) {
        defaults_.setInteger(typeOfDisplayList(displayList), kDisplayListType);
    } else {
        defaults_.removeObjectForKey(kDisplayListType);
    }
    // The URI key exists only for a user list, so choosing another kind removes the URI of an
    // earlier list.
    if (displayList && displayList->list()) {
        defaults_.setString(displayList->list()->objectID().uriRepresentation(),
                            kDisplayListListURI);
    } else {
        defaults_.removeObjectForKey(kDisplayListListURI);
    }
}

DisplayList* DisplayListController::displayListInUserDefaults(ObjectContext& context) {
    const auto type = defaults_.objectForKey(kDisplayListType);
    if (type.isNull()) {
        return nullptr;
    }
    std::shared_ptr<PasteboardContentsList> list;
    // A URI that names no user list, or a store failure, restores nothing instead of falling back
    // to another list.
    if (auto uri = defaults_.stringForKey(kDisplayListListURI)) {
        try {
            list = std::dynamic_pointer_cast<PasteboardContentsList>(context.objectWithURI(*uri));
        } catch (const Tern::Error&) {
            // A store failure restores nothing, as a URI that names nothing does.
        }
        if (!list) {
            return nullptr;
        }
    }
    // With no saved URI the list is null, so a saved user-list type gives null as well.
    return displayListOfType(type.toInteger(), list);
}

bool DisplayListController::loadDisplayList(
    DisplayList* displayList, const std::shared_ptr<PasteboardContentsApp>& application,
    std::uint32_t contentType, const std::optional<std::string>& searchString, bool force) {
    const bool changed = displayList->changeFilters(application, contentType, searchString);
    // Without force, a call that changes no filter on the current list does nothing and returns
    // false.
    if (!force && !changed && displayList == current_) {
        return false;
    }
    setCurrentDisplayList(displayList);
    // Setting the sort order refetches once, with the new predicate; the history is never
    // emptied row by row.
    history_.setFetchPredicate(displayList->fetchPredicate());
    // The sort controller's sort change performs the one fetch; without a sort controller the
    // history fetches directly.
    if (sortController_) {
        sortController_->sortQueueForList(*displayList);
    } else {
        history_.fetch();
    }
    return true;
}

void DisplayListController::removeDisplayListForList(
    const std::shared_ptr<PasteboardContentsList>& list) {
    auto entry = favoritesLists_.find(list);
    if (entry == favoritesLists_.end()) {
        return;
    }
    // The current list is cleared before its entry is destroyed, which also removes the saved
    // selection keys.
    if (current_ == entry->second.get()) {
        setCurrentDisplayList(nullptr);
    }
    // Called before erase, because erase destroys the list whose ID names the keys.
    entry->second->removeFromUserDefaults();
    favoritesLists_.erase(entry);
}

}  // namespace Quillbox
