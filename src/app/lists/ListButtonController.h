// ListButtonController: the panel's list pop-up and its commands. The pop-up offers All,
// Unstarred, My Shortcuts and the user lists by name; choosing one navigates the list switcher,
// which has this controller show it: load it with the panel's filters, and when it is a user list
// make that the default list. The list commands (create, edit, delete a list, clear it, delete
// its unstarred clippings) ask for confirmation unless the user said not to, and delete in one
// batch by predicate, so what goes is exactly what the list shows, however much of it is loaded.
//
// Lifetime: everything given to the constructor must outlive it; it owns the list switcher.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/lists/DisplayListController.h"
#include "app/lists/ListSheetController.h"
#include "app/lists/ListSwitcher.h"
#include "app/lists/PanelFilters.h"
#include "app/lists/PasteboardContentsListController.h"

namespace Quillbox {

class AlertPresenter;
class CopyPasteController;

class ListButtonController final : public ListSwitcher::Delegate {
  public:
    static constexpr char kDontConfirmDeleteCurrentList[] = "DontConfirmDeleteCurrentList";
    static constexpr char kDontConfirmClearCurrentList[] = "DontConfirmClearCurrentList";
    static constexpr char kDontConfirmDeleteUnstarredItemsInCurrentList[] =
        "DontConfirmDeleteUnstarredItemsInCurrentList";
    static constexpr char kTrashImage[] = "NSTrashEmpty";
    static constexpr char kDefaultSuffix[] = " (Default)";

    enum class Command { EditList, DeleteList, ClearList, DeleteUnstarredItems, Other };

    struct Environment {
        UserDefaults& defaults;
        AlertPresenter& alerts;
        CopyPasteController& core;
        DisplayListController& displayLists;
        PasteboardContentsListController& lists;
        ListSheetController& sheet;
        // The panel's filter controls, read whenever a list is shown.
        const PanelFilters& filters;
    };

    explicit ListButtonController(Environment environment);

    ListSwitcher& listSwitcher() { return switcher_; }

    // The pop-up.
    std::vector<DisplayList*> menuDisplayLists() override;
    DisplayList* currentDisplayList() override { return env_.displayLists.currentDisplayList(); }
    void showDisplayList(DisplayList* displayList) override;
    DisplayList* selectedDisplayList() const { return selected_; }
    // The pop-up's action.
    void showList(DisplayList* displayList);
    // "<title> (<clippings shown>)", the product name for All.
    std::string popUpTitle() const;
    // A user list's item: its name, marked when it is the default list.
    std::string listItemTitle(const std::shared_ptr<PasteboardContentsList>& list) const;

    // At start: the remembered display list, else All.
    void restoreDisplayList();

    bool validateMenuItem(Command command) const;
    void createNewList();
    void editCurrentList();
    void deleteCurrentList();
    // Removes the user list's display list from the switcher (showing its neighbour), deletes the
    // list with its clippings and, when it was the default, makes the oldest remaining the default.
    void deleteFavoritesList(DisplayList* displayList);
    void clearCurrentList();
    void deleteUnstarredItemsInCurrentList();

  private:
    // Whether the user confirmed (or asked never to be asked).
    bool confirm(const char* dontConfirmKey, const std::string& message, const std::string& detail,
                 const std::string& button);
    void deleteMatching(const Predicate& predicate);

    Environment env_;
    ListSwitcher switcher_;
    DisplayList* selected_ = nullptr;
};

}  // namespace Quillbox
