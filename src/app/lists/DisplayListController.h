// DisplayListController: the display lists and which one the panel shows. It makes the three
// fixed display lists and one per user list (each user list has exactly one), loads the current
// one into the history controller with the panel's filters and its sort order, and remembers it
// in the user defaults ("DisplayListType", "DisplayListListURI") so the panel reopens on it.
//
// Display-list types: 1 All, 2 Unstarred, 3 My Shortcuts, 4 a user list.
//
// Lifetime: owns its display lists; hands out plain pointers that stay valid until the user
// list's display list is removed (removeDisplayListForList) or the controller goes. The defaults
// and the history controller must outlive it; the sort controller is set once after both exist.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/lists/AllList.h"
#include "app/lists/FavoritesList.h"
#include "app/lists/MyShortcutsList.h"
#include "app/lists/UnstarredList.h"

namespace Quillbox {

class ArrayController;
class ObjectContext;
class SortController;

class DisplayListController {
  public:
    enum Type : std::int64_t { kAll = 1, kUnstarred = 2, kMyShortcuts = 3, kUserList = 4 };
    static constexpr char kDisplayListType[] = "DisplayListType";
    static constexpr char kDisplayListListURI[] = "DisplayListListURI";

    DisplayListController(UserDefaults& defaults, ArrayController& history);
    DisplayListController(const DisplayListController&) = delete;
    DisplayListController& operator=(const DisplayListController&) = delete;

    void setSortController(SortController* sortController) { sortController_ = sortController; }

    DisplayList* allList() { return &allList_; }
    DisplayList* unstarredList() { return &unstarredList_; }
    DisplayList* myShortcutsList() { return &myShortcutsList_; }
    // The display list of a user list, made on first use.
    DisplayList* favoritesList(const std::shared_ptr<PasteboardContentsList>& list);

    Type typeOfDisplayList(const DisplayList* displayList) const;
    // Null for a type outside 1 to 4, or type 4 without a list.
    DisplayList* displayListOfType(std::int64_t type,
                                   const std::shared_ptr<PasteboardContentsList>& list);

    DisplayList* currentDisplayList() const { return current_; }
    // Stores and remembers it when it differs from the current one.
    void setCurrentDisplayList(DisplayList* displayList);
    void saveDisplayListInUserDefaults(const DisplayList* displayList);
    // The remembered display list; null when none is stored or it cannot be restored (its user
    // list is gone, or type 4 has no list).
    DisplayList* displayListInUserDefaults(ObjectContext& context);

    // Applies the filters, makes the display list current and loads it into the history with its
    // sort order. Without `force`, answers false and does nothing when no filter changed and it is
    // already current.
    bool loadDisplayList(DisplayList* displayList,
                         const std::shared_ptr<PasteboardContentsApp>& application,
                         std::uint32_t contentType, const std::optional<std::string>& searchString,
                         bool force);

    // The user list is going: its display list stops being current, its sort settings are
    // forgotten and it is dropped.
    void removeDisplayListForList(const std::shared_ptr<PasteboardContentsList>& list);

  private:
    UserDefaults& defaults_;
    ArrayController& history_;
    SortController* sortController_ = nullptr;
    AllList allList_;
    UnstarredList unstarredList_;
    MyShortcutsList myShortcutsList_;
    std::map<std::shared_ptr<PasteboardContentsList>, std::unique_ptr<FavoritesList>>
        favoritesLists_;
    DisplayList* current_ = nullptr;
};

}  // namespace Quillbox
