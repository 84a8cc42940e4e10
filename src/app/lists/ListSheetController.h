// ListSheetController: the logic of the sheet that creates or edits a user list: what it shows
// (titles, the proposed name, icon and Command-digit key), and what confirming it does (a key is
// held by one list only; the list menus are told of the new or moved list). The view edits
// sheet() between attach() and end().
//
// Lifetime: the list controller and clock must outlive it. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/lists/PasteboardContentsListController.h"
#include "platform/ByteArray.h"

namespace Quillbox {

class ListSheetController {
  public:
    static constexpr char kEditTitle[] = "Edit List";
    static constexpr char kCreateTitle[] = "Create New List";
    static constexpr char kEditButton[] = "Done";
    static constexpr char kCreateButton[] = "Add";
    static constexpr char kIconToolTip[] =
        "Click to select an icon (or drag and drop your own) for the list";
    static constexpr char kDefaultName[] = "Favorites";
    static constexpr char kNoShortcut[] = "None";
    static constexpr int kIconSize = 16;
    // The shortcut pop-up: "⌘0" to "⌘9", then "None".
    static constexpr std::size_t kNoShortcutIndex = 10;

    struct Sheet {
        std::string title;
        std::string confirmTitle;
        ByteArray icon;
        std::string name;
        // Index into shortcutTitles().
        std::size_t shortcut = kNoShortcutIndex;
    };
    using Completion =
        std::function<void(const std::shared_ptr<PasteboardContentsList>& list, bool confirmed)>;

    // `starImages`: the icons of the sheet's star matrix (PNG data). `seed` starts the choice of
    // random stars.
    ListSheetController(PasteboardContentsListController& lists, std::vector<ByteArray> starImages,
                        unsigned seed);

    static std::vector<std::string> shortcutTitles();

    // Opens the sheet on `list` (none: a new list).
    void attach(std::shared_ptr<PasteboardContentsList> list, Completion onReturn);
    bool isAttached() const { return sheet_.has_value(); }
    Sheet& sheet() { return *sheet_; }
    // A star of the matrix was chosen, or an image dropped (scaled to 16 × 16 at most).
    void chooseStar(std::size_t index);
    void dropImage(const ByteArray& png);
    // Ends the sheet; confirming applies it. Then the completion runs.
    void end(bool confirmed);

    // "Favorites %d" with the first free d from 2 to 100, else "Favorites".
    std::string defaultName();
    // The first key among 1, 2, ..., 9, 0 that no list holds; kNoShortcutIndex when all are held.
    std::size_t firstFreeShortcut();
    // A star not handed out yet in this process when one can be found in as many draws as there
    // are stars; otherwise the last draw.
    ByteArray randomStar();

  private:
    void applyShortcut(PasteboardContentsList& list, std::size_t shortcut);

    PasteboardContentsListController& lists_;
    std::vector<ByteArray> starImages_;
    std::vector<bool> handedOut_;
    std::minstd_rand random_;
    std::optional<Sheet> sheet_;
    std::shared_ptr<PasteboardContentsList> list_;
    Completion onReturn_;
};

}  // namespace Quillbox
