/*
 * Tests the list button's commands on top of ListsFixture: the default list, deleting a list,
 * clearing a list, deleting unstarred items, menu validation, the new-list and edit sheet,
 * shortcut keys and the sheet's icon. The fixture takes the Favorites list made at first start,
 * adds Work, and files five clippings across them. Deleting commands go through confirmation
 * alerts that the fake alerts object answers by button title. Each test restarts to check that
 * deletions and edits reached the store.
 */
#include <gtest/gtest.h>

#include "ListsFixture.h"
#include "app/model/PngTestData.h"

namespace Quillbox::Testing {
namespace {

using Texts = std::vector<std::string>;
using Command = ListButtonController::Command;

class ListCommandsTest : public ListsFixture {
  protected:
    // apple and avocado are in no list, so they are the only unstarred clippings. banana and
    // cherry are in Work, and apricot is in Favorites.
    ListCommandsTest() {
        favorites = panel->lists.listNamed("Favorites");
        work = addList("Work");
        addClipping("apple", 1);
        addClipping("banana", 2, work);
        addClipping("cherry", 3, work);
        addClipping("apricot", 4, favorites);
        addClipping("avocado", 5);
    }
    ListButtonController& button() { return panel->listButton; }
    DisplayList* listOf(const std::shared_ptr<PasteboardContentsList>& list) {
        // Returns the display list that shows the given user list.
        return panel->displayLists.favoritesList(list);
    }

    std::shared_ptr<PasteboardContentsList> favorites;
    std::shared_ptr<PasteboardContentsList> work;
};

TEST_F(ListCommandsTest, TheFirstStartMakesAFavoritesListTheDefault) {
    ASSERT_TRUE(favorites);
    EXPECT_EQ(favorites->keyEquivalent(), "1");
    EXPECT_EQ(favorites->keyEquivalentModifierMask(), PasteboardContentsList::kCommandModifierFlag);
    EXPECT_EQ(controller->defaultList(), favorites);
    EXPECT_EQ(button().listItemTitle(favorites), "Favorites (Default)");
    EXPECT_EQ(button().listItemTitle(work), "Work");
    // The pop-up title is the shown list's title plus its item count: all five clippings on All,
    // two in Work.
    EXPECT_EQ(button().popUpTitle(), "Quillbox (5)");
    show(listOf(work));
    EXPECT_EQ(button().popUpTitle(), "Work (2)");
    EXPECT_EQ(controller->defaultList(), work) << "showing a user list makes it the default";
}

TEST_F(ListCommandsTest, DeletingAListAsksThenDeletesItWithItsClippings) {
    show(listOf(favorites));
    show(listOf(work));
    alerts.chooseButton("Cancel");
    // Cancel is chosen first, so this call only raises the alert and leaves the list and its
    // clippings in place.
    button().deleteCurrentList();
    ASSERT_EQ(alerts.alerts().size(), 1u);
    const auto& alert = alerts.alerts().front();
    EXPECT_EQ(alert.message,
              "Are you sure you want to delete the entire list 'Work', including all of its "
              "items?");
    EXPECT_EQ(alert.informativeText, "Deleted lists and items cannot be restored.");
    EXPECT_EQ(alert.buttonTitles.front(), "Delete Entire List");
    EXPECT_EQ(alert.iconName, "NSTrashEmpty");
    // Setting this key in the defaults skips the alert, as the test below shows.
    EXPECT_EQ(alert.suppressionKey, "DontConfirmDeleteCurrentList");
    EXPECT_EQ(current()->title(), "Work") << "cancelled";

    alerts.chooseButton("Delete Entire List");
    button().deleteCurrentList();
    // The switcher shows the entry before it, and the deleted default gives way to the oldest.
    EXPECT_EQ(current()->title(), "Favorites");
    EXPECT_EQ(controller->defaultList(), favorites);
    restart();
    // banana and cherry went with Work, while clippings in other lists or in none were kept.
    EXPECT_EQ(storedTexts(), (Texts{"avocado", "apricot", "apple"}));
    EXPECT_FALSE(panel->lists.listNamed("Work"));
    EXPECT_EQ(current()->title(), "Favorites");
}

TEST_F(ListCommandsTest, DeletingTheLastListLeavesNoDefaultUntilTheNextStart) {
    // With the confirmation suppressed, both deletions run without an alert.
    defaults.setBool(true, "DontConfirmDeleteCurrentList");
    for (const auto& list : {work, favorites}) {
        show(listOf(list));
        button().deleteCurrentList();
    }
    EXPECT_TRUE(alerts.alerts().empty());
    // Deleting the last list leaves the default empty, and no replacement is made in the same run.
    EXPECT_FALSE(controller->defaultList());
    EXPECT_EQ(panel->lists.count(), 0u);
    restart();
    // Only the next start recreates a Favorites list and makes it the default.
    ASSERT_TRUE(controller->defaultList());
    EXPECT_EQ(controller->defaultList()->name(), "Favorites");
}

TEST_F(ListCommandsTest, ClearingAListDeletesWhatItShowsThroughItsFilters) {
    for (const char* key : {"DontConfirmDeleteCurrentList", "DontConfirmClearCurrentList",
                            "DontConfirmDeleteUnstarredItemsInCurrentList"}) {
        // All three suppression keys start as an explicit false, not as missing values.
        EXPECT_TRUE(defaults.objectForKey(key) == PropertyListValue(false)) << key;
    }
    panel->filters.search("ap");
    EXPECT_EQ(shown(), (Texts{"apricot", "apple"}));
    std::vector<Change::Kind> changes;
    auto watching = queue().arrangedObjectsDidChange().connect(
        [&](const ArrangedObjects&, const Change& change) { changes.push_back(change.kind()); });
    // Clearing deletes only what the filters show, here the two "ap" clippings. The alert names
    // the list by its title, 'Quillbox' for All.
    button().clearCurrentList();
    const auto& alert = alerts.alerts().back();
    EXPECT_EQ(alert.message, "Are you sure you want to delete everything in 'Quillbox'?");
    EXPECT_EQ(alert.informativeText, "Deleted items cannot be restored.");
    EXPECT_EQ(alert.buttonTitles.front(), "Clear Entire List");
    EXPECT_EQ(shown(), Texts{});
    // Without an announced change, views bound to the queue would keep showing the deleted rows.
    EXPECT_FALSE(changes.empty()) << "the deletion was not announced";
    restart();
    // avocado survives because "ap" is not a substring of it.
    EXPECT_EQ(storedTexts(), (Texts{"avocado", "cherry", "banana"}));
}

TEST_F(ListCommandsTest, DeletingUnstarredItemsKeepsTheStarredOnes) {
    button().deleteUnstarredItemsInCurrentList();
    const auto& alert = alerts.alerts().back();
    EXPECT_EQ(alert.message, "Are you sure you want to delete all unstarred items in 'Quillbox'?");
    EXPECT_EQ(alert.informativeText,
              "Deleted items cannot be restored. Starred items are not deleted.");
    EXPECT_EQ(alert.buttonTitles.front(), "Delete Unstarred Items");
    // Only apple and avocado were in no list. The filed clippings count as starred and stay.
    EXPECT_EQ(shown(), (Texts{"apricot", "cherry", "banana"}));
    restart();
    EXPECT_EQ(storedTexts(), (Texts{"apricot", "cherry", "banana"}));
}

TEST_F(ListCommandsTest, TheListMenuOffersWhatTheShownListAllows) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool edit, remove, clear, deleteUnstarred;
    };
    auto emptyList = addList("Empty");
    // All can be cleared or trimmed but not edited or deleted. A user list cannot have its
    // unstarred items deleted. An empty list cannot be cleared, and a search that finds nothing
    // disables every list command.
    const Case cases[] = {
        {"All", [&] { show(panel->displayLists.allList()); }, false, false, true, true},
        {"a user list", [&] { show(listOf(work)); }, true, true, true, false},
        {"an empty user list", [&] { show(listOf(emptyList)); }, true, true, false, false},
        {"nothing found",
         [&] {
             show(panel->displayLists.allList());
             panel->filters.search("nothing like it");
         },
         false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(button().validateMenuItem(Command::EditList), c.edit);
        EXPECT_EQ(button().validateMenuItem(Command::DeleteList), c.remove);
        EXPECT_EQ(button().validateMenuItem(Command::ClearList), c.clear);
        EXPECT_EQ(button().validateMenuItem(Command::DeleteUnstarredItems), c.deleteUnstarred);
        // Commands other than the four list commands are always enabled.
        EXPECT_TRUE(button().validateMenuItem(Command::Other));
    }
}

TEST_F(ListCommandsTest, ANewListIsProposedAFreeNameAndKeyAndIsShownOnceAdded) {
    auto& sheet = panel->listSheet;
    button().createNewList();
    ASSERT_TRUE(sheet.isAttached());
    EXPECT_EQ(sheet.sheet().title, "Create New List");
    EXPECT_EQ(sheet.sheet().confirmTitle, "Add");
    EXPECT_EQ(sheet.sheet().name, "Favorites 2");
    // Shortcut 1 is held by Favorites, so the first free key proposed is 2.
    EXPECT_EQ(sheet.sheet().shortcut, 2u) << "1 is held by Favorites";
    sheet.sheet().name = "Recipes";
    // Confirming adds the list, shows it and makes it the default, with the proposed key 2.
    sheet.end(true);
    EXPECT_EQ(current()->title(), "Recipes");
    EXPECT_EQ(controller->defaultList()->name(), "Recipes");
    EXPECT_EQ(panel->lists.listNamed("Recipes")->keyEquivalent(), "2");

    // Only "Favorites 2" taken: 3 is next; every number taken: the plain name.
    addList("Favorites 2");
    EXPECT_EQ(sheet.defaultName(), "Favorites 3");
    // Once Favorites 2 through Favorites 100 all exist, the proposal falls back to the plain name
    // even though Favorites is taken.
    for (int number = 3; number <= 100; ++number) {
        addList("Favorites " + std::to_string(number));
    }
    EXPECT_EQ(sheet.defaultName(), "Favorites");

    const auto lists = panel->lists.count();
    button().createNewList();
    // Ending with false discards the sheet: no list is added and the shown list stays the same.
    sheet.end(false);
    EXPECT_EQ(panel->lists.count(), lists) << "cancelled";
    EXPECT_EQ(current()->title(), "Recipes");
}

TEST_F(ListCommandsTest, AKeyBelongsToOneListOnly) {
    EXPECT_EQ(ListSheetController::shortcutTitles(), (std::vector<std::string>{"\xE2\x8C\x98"
                                                                               "0",
                                                                               "\xE2\x8C\x98"
                                                                               "1",
                                                                               "\xE2\x8C\x98"
                                                                               "2",
                                                                               "\xE2\x8C\x98"
                                                                               "3",
                                                                               "\xE2\x8C\x98"
                                                                               "4",
                                                                               "\xE2\x8C\x98"
                                                                               "5",
                                                                               "\xE2\x8C\x98"
                                                                               "6",
                                                                               "\xE2\x8C\x98"
                                                                               "7",
                                                                               "\xE2\x8C\x98"
                                                                               "8",
                                                                               "\xE2\x8C\x98"
                                                                               "9",
                                                                               "None"}));
    auto& sheet = panel->listSheet;
    // Favorites already holds 1, so with 2 to 9 taken here, 0 is the only free key.
    for (const char* key : {"2", "3", "4", "5", "6", "7", "8", "9"}) {
        auto list = addList(std::string("List ") + key);
        list->setKeyEquivalent(std::string(key));
    }
    EXPECT_EQ(sheet.firstFreeShortcut(), 0u);
    work->setKeyEquivalent(std::string("0"));
    // With every digit held, the first free shortcut is the no-shortcut index.
    EXPECT_EQ(sheet.firstFreeShortcut(), ListSheetController::kNoShortcutIndex);

    // Editing Work: it takes key 1 from Favorites, and the rename moves it in the list menu.
    show(listOf(work));
    button().editCurrentList();
    EXPECT_EQ(sheet.sheet().title, "Edit List");
    EXPECT_EQ(sheet.sheet().confirmTitle, "Done");
    // The sheet opens on Work's current key, 0.
    EXPECT_EQ(sheet.sheet().shortcut, 0u);
    sheet.sheet().shortcut = 1;
    sheet.sheet().name = "Archive";
    sheet.end(true);
    EXPECT_EQ(work->keyEquivalent(), "1");
    EXPECT_EQ(work->keyEquivalentModifierMask(), PasteboardContentsList::kCommandModifierFlag);
    // Moving key 1 to Work clears it from Favorites, modifier mask included, so one key never
    // opens two lists.
    EXPECT_FALSE(favorites->keyEquivalent());
    EXPECT_EQ(favorites->keyEquivalentModifierMask(), 0);
    // "Archive" sorts before the other names, so after the rename Work moves to the front of the
    // list order.
    EXPECT_EQ(panel->lists.listAt(0), work) << "sorted by name again";
    EXPECT_EQ(button().popUpTitle(), "Archive (2)");

    button().editCurrentList();
    // Choosing no shortcut clears the key and mask, and the restart checks that this was stored.
    sheet.sheet().shortcut = ListSheetController::kNoShortcutIndex;
    sheet.end(true);
    restart();
    auto archive = panel->lists.listNamed("Archive");
    EXPECT_FALSE(archive->keyEquivalent());
    EXPECT_EQ(archive->keyEquivalentModifierMask(), 0);
}

TEST_F(ListCommandsTest, TheSheetsIconIsAStarNotHandedOutYetOrADroppedImageAt16Points) {
    std::vector<ByteArray> stars;
    for (int i = 1; i <= 4; ++i) {
        stars.push_back(solidPng(i, 1));
    }
    // The sheet draws its icon from these four stars using the seed 42, so each run draws the same
    // sequence.
    ListSheetController sheet(panel->lists, stars, 42);
    std::vector<ByteArray> handedOut;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        sheet.attach(nullptr, {});
        handedOut.push_back(sheet.sheet().icon);
        sheet.end(false);
    }
    // Four draws per sheet from four stars: with this seed each sheet finds one not yet taken.
    std::sort(handedOut.begin(), handedOut.end());
    std::sort(stars.begin(), stars.end());
    EXPECT_EQ(handedOut, stars);

    sheet.attach(nullptr, {});
    // chooseStar replaces the drawn star with the chosen one.
    sheet.chooseStar(2);
    EXPECT_EQ(sheet.sheet().icon, stars[2]);
    // A 64 by 32 drop is scaled to 16 points wide with its proportions kept, giving 16 by 8.
    sheet.dropImage(solidPng(64, 32));
    auto icon = RgbaImage::fromPng(sheet.sheet().icon);
    EXPECT_EQ(std::make_pair(icon.width(), icon.height()), std::make_pair(16, 8));
    // Data that does not decode as an image leaves the current icon unchanged.
    sheet.dropImage(byteArrayFromString("not a picture"));
    EXPECT_EQ(RgbaImage::fromPng(sheet.sheet().icon).width(), 16) << "kept the last icon";
    sheet.end(false);
}

}  // namespace
}  // namespace Quillbox::Testing
