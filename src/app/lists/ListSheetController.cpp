/*
 * Drives the sheet that creates or edits a user list. attach() stores the list and the completion
 * and fills a Sheet: for an edit it copies the list's values, for a new list it proposes a random
 * star, a free default name and a free shortcut. The view changes sheet() (or calls chooseStar and
 * dropImage) only while attached. end() takes all state out, applies the sheet when confirmed,
 * announces the moved or inserted list through a list change, saves, and runs the completion once.
 */
#include "app/lists/ListSheetController.h"

#include <cctype>

#include "app/model/IconScaling.h"
#include "store/MovementChange.h"

namespace Quillbox {
namespace {

// These are the UTF-8 bytes of the Command key symbol.
constexpr char kCommandSymbol[] = "\xE2\x8C\x98";  // ⌘
// The order in which keys are proposed for a new list: 1 to 9, then 0.
constexpr std::size_t kProposedKeys[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};

}  // namespace

// handedOut_ is sized from the member starImages_, which is declared and built before it, because
// the parameter has already been moved from.
ListSheetController::ListSheetController(PasteboardContentsListController& lists,
                                         std::vector<ByteArray> starImages, unsigned seed)
    : lists_(lists),
      starImages_(std::move(starImages)),
      handedOut_(starImages_.size(), false),
      random_(seed) {}

std::vector<std::string> ListSheetController::shortcutTitles() {
    // Index d is "⌘d" for d from 0 to 9, and index 10, kNoShortcutIndex, is "None", so
    // Sheet::shortcut indexes straight into this list.
    std::vector<std::string> titles;
    for (int digit = 0; digit <= 9; ++digit) {
        titles.push_back(kCommandSymbol + std::to_string(digit));
    }
    titles.emplace_back(kNoShortcut);
    return titles;
}

std::string ListSheetController::defaultName() {
    // If "Favorites 2" and "Favorites 3" exist, the result is "Favorites 4". When all 99 names are
    // taken, the bare name is returned even if it exists.
    for (int number = 2; number <= 100; ++number) {
        std::string name = std::string(kDefaultName) + " " + std::to_string(number);
        if (!lists_.listNamed(name)) {
            return name;
        }
    }
    return kDefaultName;
}

std::size_t ListSheetController::firstFreeShortcut() {
    const auto lists = lists_.lists();
    for (std::size_t key : kProposedKeys) {
        const std::string digit = std::to_string(key);
        bool held = false;
        for (const auto& list : lists) {
            // A list with no key compares unequal. If lists hold "1" and "2", the result is 3,
            // which is also its pop-up index.
            held = held || list->keyEquivalent() == digit;
        }
        if (!held) {
            return key;
        }
    }
    return kNoShortcutIndex;
}

ByteArray ListSheetController::randomStar() {
    if (starImages_.empty()) {
        return {};
    }
    std::uniform_int_distribution<std::size_t> draw(0, starImages_.size() - 1);
    std::size_t index = 0;
    // At most one draw per star, stopping at the first free one. With 3 stars all handed out, the
    // third draw is returned anyway. Marks are never cleared.
    for (std::size_t attempt = 0; attempt < starImages_.size(); ++attempt) {
        index = draw(random_);
        if (!handedOut_[index]) {
            break;
        }
    }
    handedOut_[index] = true;
    return starImages_[index];
}

void ListSheetController::attach(std::shared_ptr<PasteboardContentsList> list,
                                 Completion onReturn) {
    // Attaching again replaces the earlier list and completion without running that completion.
    list_ = std::move(list);
    onReturn_ = std::move(onReturn);
    Sheet sheet;
    if (list_) {
        sheet.title = kEditTitle;
        sheet.confirmTitle = kEditButton;
        sheet.icon = list_->icon();
        sheet.name = list_->name();
        // Only a single-digit key maps to a pop-up index ('7' gives 7). Any other key leaves
        // "None".
        if (auto key = list_->keyEquivalent(); key && key->size() == 1 && std::isdigit((*key)[0])) {
            sheet.shortcut = static_cast<std::size_t>((*key)[0] - '0');
        }
    } else {
        sheet.title = kCreateTitle;
        sheet.confirmTitle = kCreateButton;
        sheet.icon = randomStar();
        sheet.name = defaultName();
        sheet.shortcut = firstFreeShortcut();
    }
    sheet_ = std::move(sheet);
}

void ListSheetController::chooseStar(std::size_t index) {
    // Out-of-range indexes and calls while detached are ignored.
    if (sheet_ && index < starImages_.size()) {
        sheet_->icon = starImages_[index];
    }
}

void ListSheetController::dropImage(const ByteArray& png) {
    // Nothing happens while detached.
    if (!sheet_) {
        return;
    }
    // Data that is no picture leaves the icon as it was.
    if (auto scaled = iconScaledToFit(png, kIconSize, kIconSize); !scaled.empty()) {
        sheet_->icon = std::move(scaled);
    }
}

void ListSheetController::applyShortcut(PasteboardContentsList& list, std::size_t shortcut) {
    // "None", or anything past it, clears both the key and its modifier mask.
    if (shortcut >= kNoShortcutIndex) {
        list.setKeyEquivalent(std::nullopt);
        list.setKeyEquivalentModifierMask(0);
        return;
    }
    const std::string digit = std::to_string(shortcut);
    // A key opens one list only: whoever held it lets go.
    for (const auto& other : lists_.lists()) {
        // The comparison is by address, so the edited list does not clear its own key.
        if (other.get() != &list && other->keyEquivalent() == digit) {
            other->setKeyEquivalent(std::nullopt);
            other->setKeyEquivalentModifierMask(0);
        }
    }
    list.setKeyEquivalent(digit);
    list.setKeyEquivalentModifierMask(PasteboardContentsList::kCommandModifierFlag);
}

void ListSheetController::end(bool confirmed) {
    if (!sheet_) {
        return;
    }
    // State is moved out before anything else, so a completion that calls attach() again is not
    // undone.
    Sheet sheet = std::move(*sheet_);
    sheet_.reset();
    auto list = std::move(list_);
    auto onReturn = std::move(onReturn_);
    if (confirmed && list) {
        // The list's index is taken before the edit, so the movement change knows where the list
        // was. The forward search then finds its place after rearranging. observe() runs once
        // before saving and rearranging and once after.
        const auto from = lists_.indexSetOfObjects({list}, true);
        list->setIcon(sheet.icon);
        list->setName(sheet.name);
        applyShortcut(*list, sheet.shortcut);
        auto move = MovementChange::moveFrom(from);
        move->willFindToIndexSetAfterChangeViaForwardSearch(true);
        lists_.setListChange(move);
        move->observe()(lists_, true);
        lists_.save();
        lists_.rearrangeObjects();
        move->observe()(lists_, false);
        lists_.setListChange(nullptr);
    } else if (confirmed) {
        // The insertion starts with an empty index set and is told to look up the new list's index
        // itself.
        list = lists_.createListNamed(sheet.name, sheet.icon);
        applyShortcut(*list, sheet.shortcut);
        auto insertion = Change::make(Change::Kind::Insertion, {});
        insertion->willFindIndexSetOfObjects({list}, true, false);
        lists_.setListChange(insertion);
        lists_.save();
        lists_.setListChange(nullptr);
    }
    // When cancelled, nothing is applied: the completion gets the edited list, or null for a new
    // one, and false.
    if (onReturn) {
        onReturn(list, confirmed);
    }
}

}  // namespace Quillbox
