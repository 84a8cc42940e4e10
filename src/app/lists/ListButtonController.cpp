/*
 * Builds the panel's list pop-up and carries out its list commands. menuDisplayLists offers the
 * three fixed display lists and then one per user list. showList, createNewList and
 * restoreDisplayList do not load a list themselves: they move switcher_, and showDisplayList is
 * the delegate callback that loads the list. selected_ is shared state: showDisplayList and the
 * edit sheet set it, deleteFavoritesList clears it, and popUpTitle and the confirmation messages
 * read it. Destructive commands first ask through confirm(), then delete in the store by
 * predicate; store errors are printed as warnings and never rethrown.
 */
#include "app/lists/ListButtonController.h"

#include "app/capture/CopyPasteController.h"
#include "platform/AlertPresenter.h"
#include "platform/UserDefaults.h"
#include "platform/Warning.h"
#include "store/Key.h"
#include "tern/Assert.h"
#include "tern/Error.h"

namespace Quillbox {

// switcher_ takes *this as its delegate; env_ is declared before switcher_, so it is already set
// when the switcher is built.
ListButtonController::ListButtonController(Environment environment)
    : env_(environment), switcher_(*this) {
    // These registered fallbacks make boolForKey in confirm() answer false, so the alert is shown
    // until the user suppresses it.
    env_.defaults.registerDefaults({{kDontConfirmDeleteCurrentList, false},
                                    {kDontConfirmClearCurrentList, false},
                                    {kDontConfirmDeleteUnstarredItemsInCurrentList, false}});
}

std::vector<DisplayList*> ListButtonController::menuDisplayLists() {
    // The user lists follow in the order of env_.lists.lists(); favoritesList makes a display list
    // the first time a list is seen, so a new user list gets its entry here.
    std::vector<DisplayList*> lists{env_.displayLists.allList(), env_.displayLists.unstarredList(),
                                    env_.displayLists.myShortcutsList()};
    for (const auto& list : env_.lists.lists()) {
        lists.push_back(env_.displayLists.favoritesList(list));
    }
    return lists;
}

// selected_ is set before loading, so popUpTitle names the new list. With force false, loading
// does nothing when neither the filters nor the current list changed; the result is ignored. Only
// a display list with a user list changes the core's default list.
void ListButtonController::showDisplayList(DisplayList* displayList) {
    selected_ = displayList;
    const auto& filters = env_.filters;
    env_.displayLists.loadDisplayList(displayList, filters.application, filters.contentType,
                                      filters.searchText, false);
    if (auto list = displayList->list()) {
        env_.core.setDefaultList(list);
    }
}

void ListButtonController::showList(DisplayList* displayList) {
    // Removing duplicates keeps each display list in the history once. With [All, Unstarred, L], L
    // selected, showing Unstarred gives [All, L, Unstarred] with index 2 selected.
    switcher_.navigateToObject(displayList, true);
}

std::string ListButtonController::popUpTitle() const {
    // The title is empty until some display list has been shown.
    if (!selected_) {
        return {};
    }
    const std::string title =
        selected_ == env_.displayLists.allList() ? AllList::kTitle : selected_->title();
    const auto* history = env_.core.queue();
    // For example, "Work (12)"; with no queue the count reads 0.
    return title + " (" + std::to_string(history ? history->count() : 0) + ")";
}

std::string ListButtonController::listItemTitle(
    const std::shared_ptr<PasteboardContentsList>& list) const {
    // The match is by shared_ptr identity with the core's default list, e.g. "Work" becomes "Work
    // (Default)".
    return list == env_.core.defaultList() ? list->name() + kDefaultSuffix : list->name();
}

void ListButtonController::restoreDisplayList() {
    DisplayList* displayList = env_.displayLists.displayListInUserDefaults(*env_.lists.context());
    // A null result (nothing stored, or the stored list cannot be restored) falls back to All.
    switcher_.navigateToObject(displayList ? displayList : env_.displayLists.allList(), true);
}

bool ListButtonController::validateMenuItem(Command command) const {
    const DisplayList* current = env_.displayLists.currentDisplayList();
    const bool userList = current && current->list();
    const bool showsClippings = env_.core.queue() && env_.core.queue()->count() > 0;
    // Edit and delete need a user list. Deleting unstarred items is offered only for the fixed
    // display lists and only when clippings are shown. Clearing needs shown clippings. Other
    // commands are always enabled.
    switch (command) {
        case Command::EditList:
        case Command::DeleteList:
            return userList;
        case Command::DeleteUnstarredItems:
            return !userList && showsClippings;
        case Command::ClearList:
            return showsClippings;
        case Command::Other:
            break;
    }
    return true;
}

void ListButtonController::createNewList() {
    // A null list opens the sheet for a new list. The first list created becomes the default only
    // when none is set yet.
    env_.sheet.attach(nullptr, [this](const auto& list, bool confirmed) {
        if (!confirmed || !list) {
            return;
        }
        if (!env_.core.defaultList()) {
            env_.core.setDefaultList(list);
        }
        switcher_.navigateToObject(env_.displayLists.favoritesList(list), true);
    });
}

void ListButtonController::editCurrentList() {
    DisplayList* current = env_.displayLists.currentDisplayList();
    if (!current || !current->list()) {
        return;
    }
    // On confirm, favoritesList looks up the list's display list, so selected_ points at it and
    // the pop-up title can show the edited name.
    env_.sheet.attach(current->list(), [this](const auto& list, bool confirmed) {
        if (confirmed) {
            selected_ = env_.displayLists.favoritesList(list);
        }
    });
}

bool ListButtonController::confirm(const char* dontConfirmKey, const std::string& message,
                                   const std::string& detail, const std::string& button) {
    // A stored true for the key skips the alert and counts as confirmed.
    if (env_.defaults.boolForKey(dontConfirmKey)) {
        return true;
    }
    AlertPresenter::Alert alert{.style = AlertPresenter::Style::Warning,
                                .message = message,
                                .informativeText = detail,
                                .buttonTitles = {button, "Cancel"},
                                .iconName = kTrashImage,
                                .suppressionKey = dontConfirmKey};
    // Index 0 is the action button; Cancel or any other answer means no. The same key is the
    // alert's suppression key, so it is what gets read above next time.
    return env_.alerts.runModal(alert) == 0;
}

void ListButtonController::deleteCurrentList() {
    DisplayList* current = env_.displayLists.currentDisplayList();
    if (!current || !current->list()) {
        return;
    }
    if (confirm(kDontConfirmDeleteCurrentList,
                "Are you sure you want to delete the entire list '" + current->list()->name() +
                    "', including all of its items?",
                "Deleted lists and items cannot be restored.", "Delete Entire List")) {
        deleteFavoritesList(current);
    }
}

void ListButtonController::deleteFavoritesList(DisplayList* displayList) {
    // The local shared_ptr keeps the list alive after its display list, which also holds it, is
    // dropped.
    auto list = displayList ? displayList->list() : nullptr;
    TERN_ASSERT(list && "FavoritesList must have list defined", "ListButtonController");
    // The switcher lets go first, then selected_, because removeDisplayListForList drops the
    // display list those pointers refer to.
    switcher_.removeObjectFromHistory(displayList);
    if (selected_ == displayList) {
        selected_ = nullptr;
    }
    env_.displayLists.removeDisplayListForList(list);
    try {
        // The clippings go in one batch rather than one by one through the list's deletion.
        env_.core.deleteContentsMatching(Key("list") == list);
        // The removal change carries the list's index and is set before deleteList, then reset.
        // The error path resets it too, so no stale change is left.
        auto index = env_.lists.indexSetOfObjects({list}, true);
        if (!index.empty()) {
            env_.lists.setListChange(Change::make(Change::Kind::Removal, index));
        }
        env_.lists.deleteList(list);
        env_.lists.setListChange(nullptr);
    } catch (const Tern::Error& error) {
        env_.lists.setListChange(nullptr);
        printWarning("Could not delete the list: " + error.message());
    }
    // This runs even when deletion failed, and compares against the deleted list by identity.
    if (env_.core.defaultList() == list) {
        env_.core.setDefaultList(env_.lists.oldestList());
    }
}

void ListButtonController::clearCurrentList() {
    DisplayList* current = env_.displayLists.currentDisplayList();
    if (!current) {
        return;
    }
    // The message prefers the pop-up's selected title and falls back to the current display list's
    // title.
    const std::string title = selected_ ? selected_->title() : current->title();
    if (confirm(kDontConfirmClearCurrentList,
                "Are you sure you want to delete everything in '" + title + "'?",
                "Deleted items cannot be restored.", "Clear Entire List")) {
        deleteMatching(current->fetchPredicate());
    }
}

void ListButtonController::deleteUnstarredItemsInCurrentList() {
    DisplayList* current = env_.displayLists.currentDisplayList();
    if (!current) {
        return;
    }
    const std::string title = selected_ ? selected_->title() : current->title();
    if (confirm(kDontConfirmDeleteUnstarredItemsInCurrentList,
                "Are you sure you want to delete all unstarred items in '" + title + "'?",
                "Deleted items cannot be restored. Starred items are not deleted.",
                "Delete Unstarred Items")) {
        // The current display list's predicate is narrowed by Key("list") == Value(), so only
        // clippings matching both are deleted.
        deleteMatching(current->fetchPredicate() && Key("list") == Value());
    }
}

void ListButtonController::deleteMatching(const Predicate& predicate) {
    try {
        // A failure only prints a warning; the command ends with nothing rethrown.
        env_.core.deleteContentsMatching(predicate);
    } catch (const Tern::Error& error) {
        printWarning("Could not delete the clippings: " + error.message());
    }
}

}  // namespace Quillbox
