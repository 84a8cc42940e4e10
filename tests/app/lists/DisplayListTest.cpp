/*
 * Tests the panel's display lists on top of ListsFixture: the All, Unstarred, My Shortcuts and
 * per-user-list kinds, restoring the shown list after a restart, falling back to All, and per-list
 * sort settings kept in the defaults. DisplayListTest seeds three clippings and saves them before
 * each test. SearchTest seeds copies from two applications, one of them an image, and drives
 * loadDisplayList through its search helper. The expected member lists run from the highest
 * seeding number to the lowest.
 */
#include <gtest/gtest.h>

#include "ListsFixture.h"
#include "app/model/PresentationType.h"

namespace Quillbox::Testing {
namespace {

using Texts = std::vector<std::string>;

class DisplayListTest : public ListsFixture {
  protected:
    // One clipping in no list, one filed in Work and one with a shortcut. Each list kind then
    // shows a different subset of the three.
    DisplayListTest() {
        work = addList("Work");
        addClipping("plain", 1);
        addClipping("filed", 2, work);
        auto withShortcut = addClipping("keyed", 3);
        // The shortcut is what puts "keyed", and only it, into My Shortcuts.
        withShortcut->setShortcut("KCM:(0,256)");
        // Saving makes the seeded objects visible to the fetches and restarts that follow.
        context().save();
    }

    std::shared_ptr<PasteboardContentsList> work;
};

TEST_F(DisplayListTest, EachKindHasItsTitleIdentifierTypeAndMembers) {
    auto& lists = panel->displayLists;
    struct Case {
        DisplayList* displayList;
        std::string title;
        std::string id;
        DisplayListController::Type type;
        Texts members;
    };
    // A user list's identifier is its object's URI, not a fixed name. Unstarred leaves out
    // "filed", so a clipping in a user list counts as starred here.
    const Case cases[] = {
        {lists.allList(),
         "Quillbox",
         "AllList",
         DisplayListController::kAll,
         {"keyed", "filed", "plain"}},
        {lists.unstarredList(),
         "Unstarred",
         "UnstarredList",
         DisplayListController::kUnstarred,
         {"keyed", "plain"}},
        {lists.myShortcutsList(),
         "My Shortcuts",
         "MyShortcutsList",
         DisplayListController::kMyShortcuts,
         {"keyed"}},
        {lists.favoritesList(work),
         "Work",
         work->objectID().uriRepresentation(),
         DisplayListController::kUserList,
         {"filed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.displayList->title(), c.title);
        EXPECT_EQ(c.displayList->displayListID(), c.id);
        EXPECT_EQ(lists.typeOfDisplayList(c.displayList), c.type);
        // Passing work for every type shows the list argument changes nothing except for
        // kUserList.
        EXPECT_EQ(lists.displayListOfType(c.type, work), c.displayList);
        show(c.displayList);
        EXPECT_EQ(current(), c.displayList);
        EXPECT_EQ(shown(), c.members);
    }
    EXPECT_EQ(lists.favoritesList(work), lists.favoritesList(work)) << "one per user list";
    // 5 is outside the four types, so no list comes back.
    EXPECT_EQ(lists.displayListOfType(5, work), nullptr);
    // A user-list type needs a list to resolve to.
    EXPECT_EQ(lists.displayListOfType(DisplayListController::kUserList, nullptr), nullptr);
}

// The loop ends on kAll, so the checks after it see what showing All writes to the defaults.
TEST_F(DisplayListTest, ThePanelReopensOnTheListItShowedAtQuit) {
    for (auto type : {DisplayListController::kUnstarred, DisplayListController::kMyShortcuts,
                      DisplayListController::kUserList, DisplayListController::kAll}) {
        SCOPED_TRACE(type);
        auto* displayList =
            panel->displayLists.displayListOfType(type, panel->lists.listNamed("Work"));
        const std::string title = displayList->title();
        show(displayList);
        const Texts members = shown();
        restart();
        EXPECT_EQ(current()->title(), title);
        EXPECT_EQ(shown(), members);
    }
    // All is stored as type 1, and with no list behind it the URI key is cleared rather than left
    // stale.
    EXPECT_EQ(defaults.integerForKey("DisplayListType"), 1);
    EXPECT_TRUE(defaults.objectForKey("DisplayListListURI").isNull());
}

TEST_F(DisplayListTest, AListThatCannotBeRestoredFallsBackToAll) {
    const std::string workURI = work->objectID().uriRepresentation();
    struct Case {
        const char* what;
        PropertyListValue type;
        PropertyListValue uri;
    };
    // A list made, then deleted and saved, leaves a URI that is well formed but points at nothing.
    auto gone = addList("Gone");
    const std::string goneURI = gone->objectID().uriRepresentation();
    context().deleteObject(gone);
    context().save();
    const Case cases[] = {
        {"nothing stored", {}, {}},
        {"a user list without its URI", 4, {}},
        {"a deleted list", 4, goneURI},
        {"not a URI of this store", 4, "x-quillbox://elsewhere/List/p1"},
        {"an unknown type", 9, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The panel is dropped and the app quit before the defaults are written, so start() reads
        // exactly the values set here.
        panel.reset();
        quit();
        defaults.setObject(c.type, "DisplayListType");
        defaults.setObject(c.uri, "DisplayListListURI");
        start();
        EXPECT_EQ(current(), panel->displayLists.allList());
        EXPECT_EQ(shown(), (Texts{"keyed", "filed", "plain"}));
    }
    // If the two URIs matched, the deleted-list case could restore Work and the fallback would go
    // unchecked.
    EXPECT_NE(workURI, goneURI);
}

TEST_F(DisplayListTest, SortSettingsLiveInTheDefaultsUnderTheListsIdentifier) {
    auto* list = panel->displayLists.favoritesList(work);
    const std::string id = work->objectID().uriRepresentation();
    // Each sort property key is the list's identifier, a dot, then the property name.
    EXPECT_EQ(list->idForProperty("sortTag1"), id + ".sortTag1");
    // With nothing stored, the tags read 5 and 0 and the sort is not reversed.
    EXPECT_EQ(list->sortTag1(), 5);
    EXPECT_EQ(list->sortTag2(), 0);
    EXPECT_FALSE(list->reverseSort());
    list->setSortTag1(7);
    list->setSortTag2(3);
    list->setReverseSort(true);
    EXPECT_EQ(defaults.integerForKey(id + ".sortTag1"), 7);
    EXPECT_EQ(defaults.integerForKey(id + ".sortTag2"), 3);
    EXPECT_TRUE(defaults.boolForKey(id + ".reverseSort"));
    // Either tag counts. 3 was set as the second tag.
    EXPECT_TRUE(list->hasSortTag(3));
    // With tags 7 and 3 the sort reads the last-use date and the item text, but not the use count
    // or list rank.
    EXPECT_TRUE(list->sortsAnyOfContentsKeys({"lastUseDate"}));
    EXPECT_TRUE(list->sortsAnyOfContentsKeys({"itemsWrapper.string"}));
    EXPECT_FALSE(list->sortsAnyOfContentsKeys({"useCount", "rankInList"}));
    EXPECT_FALSE(list->newEntriesLikelyNearFront());
    // Removing clears every key, and the getters return to their defaults, as the 5 below shows.
    list->removeFromUserDefaults();
    EXPECT_TRUE(defaults.objectForKey(id + ".sortTag1").isNull());
    EXPECT_EQ(list->sortTag1(), 5);
}

// loadDisplayList returns whether it refetched. The connection counts whole-list changes to
// confirm a false return really skipped the fetch.
TEST_F(DisplayListTest, LoadingAgainWithTheSameFiltersDoesNothing) {
    auto& lists = panel->displayLists;
    auto* all = lists.allList();
    int fetches = 0;
    auto counting = queue().arrangedObjectsDidChange().connect(
        [&](const ArrangedObjects&, const Change& change) {
            fetches += change.kind() == Change::Kind::Everything;
        });
    EXPECT_FALSE(lists.loadDisplayList(all, nullptr, 0, std::nullopt, false));
    // An empty search string is treated like no search string.
    EXPECT_FALSE(lists.loadDisplayList(all, nullptr, 0, std::string(), false)) << "\"\" is none";
    EXPECT_EQ(fetches, 0);
    // The last argument forces a reload even when nothing changed.
    EXPECT_TRUE(lists.loadDisplayList(all, nullptr, 0, std::nullopt, true));
    EXPECT_TRUE(lists.loadDisplayList(all, nullptr, 0, std::string("pl"), false));
    EXPECT_FALSE(lists.loadDisplayList(all, nullptr, 0, std::string("pl"), false));
    // Two true returns gave two whole-list changes: one forced reload and one new search text.
    EXPECT_EQ(fetches, 2);
}

class SearchTest : public ListsFixture {
  protected:
    // "Text Editor" (101) supplies "xabcx", "zzz" and the image, and "Web Browser" (102) supplies
    // "abc" and "words two", as the cases below rely on. The image-only copy is listed as "?".
    SearchTest() {
        copyText("xabcx", 101);
        copyText("abc", 102);
        copyText("zzz", 101);
        storedText("zzz")->setName(
            "\xC3\x84"
            "bc note");  // "Äbc note"
        copyText("words two", 102);
        copyFrom(101, {pasteboardItem({{"public.png", "a picture"}})});
        settle();
        context().save();
    }

    // A null application and content type 0 mean no filter of that kind. The search is applied to
    // whichever list is current.
    Texts search(const std::string& text, std::shared_ptr<PasteboardContentsApp> application = {},
                 std::uint32_t contentType = 0) {
        panel->displayLists.loadDisplayList(current(), application, contentType, text, false);
        return shown();
    }
    // Returns null when no menu entry has that name, which the ASSERT in the test catches.
    std::shared_ptr<PasteboardContentsApp> app(const std::string& name) {
        for (const auto& application : panel->filters.applicationMenu()) {
            if (application->name() == name) {
                return application;
            }
        }
        return nullptr;
    }
};

TEST_F(SearchTest, TheSearchTextIsOneSubstringOfTheNameOrTextIgnoringCaseAndDiacritics) {
    const auto editor = app("Text Editor");
    const auto browser = app("Web Browser");
    ASSERT_TRUE(editor && browser);
    const auto text = static_cast<std::uint32_t>(PresentationType::Text);
    const auto image = static_cast<std::uint32_t>(PresentationType::Image);
    struct Case {
        std::string text;
        std::shared_ptr<PasteboardContentsApp> application;
        std::uint32_t contentType;
        Texts found;
    };
    // "zzz" matches "ABC" and "Äbc" only through its name "Äbc note", so these cases cover case
    // and diacritic folding on names as well as texts.
    const Case cases[] = {
        {"ABC", nullptr, 0, {"zzz", "abc", "xabcx"}},
        {"\xC3\x84"
         "bc",
         nullptr,
         0,
         {"zzz", "abc", "xabcx"}},      // Äbc finds abc
        {"note", nullptr, 0, {"zzz"}},  // the name alone
        {"zz", nullptr, 0, {"zzz"}},    // the text alone
        {"words two", nullptr, 0, {"words two"}},
        {"two words", nullptr, 0, {}},  // one substring, not words
        {"abc", editor, 0, {"zzz", "xabcx"}},
        {"abc", browser, 0, {"abc"}},
        {"", browser, 0, {"words two", "abc"}},
        {"", editor, image, {"?"}},
        {"", nullptr, text, {"words two", "zzz", "abc", "xabcx"}},
        {"abc", browser, image, {}},
        {"", nullptr, 0, {"?", "words two", "zzz", "abc", "xabcx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(search(c.text, c.application, c.contentType), c.found);
    }
}

TEST_F(SearchTest, SwitchingListsKeepsThePanelsFilters) {
    auto list = addList("Work");
    storedText("abc")->setList(list);
    storedText("words two")->setList(list);
    context().save();
    panel->filters.search("ab");
    // The panel starts on All, so every clipping containing "ab" in its text or name is found.
    EXPECT_EQ(shown(), (Texts{"zzz", "abc", "xabcx"}));
    show(panel->displayLists.favoritesList(list));
    EXPECT_EQ(shown(), (Texts{"abc"}));
    // The search string moves with the panel to the newly shown list.
    EXPECT_EQ(current()->searchString(), "ab");
    // Closing the filters drops the search, and both clippings filed in the list show.
    panel->filters.closeFilters();
    EXPECT_EQ(shown(), (Texts{"words two", "abc"}));
}

TEST_F(SearchTest, TheApplicationMenuOffersRecordedApplicationsByNameAndKeepsTheChoice) {
    auto menu = panel->filters.applicationMenu();
    // The menu holds one entry per recording application, sorted by name.
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0]->name(), "Text Editor");
    EXPECT_EQ(menu[1]->name(), "Web Browser");
    panel->filters.selectApplication(menu[1]);
    // Choosing an application opens the filter bar and narrows the list to that application's
    // clippings.
    EXPECT_TRUE(panel->filters.filtersOpen());
    EXPECT_EQ(shown(), (Texts{"words two", "abc"}));

    menu[0]->setBlacklisted(true);
    context().save();
    // The apps controller is rearranged before the reload, so the menu reload sees the changed
    // blacklist.
    controller->appsController()->rearrangeObjects();
    panel->filters.applicationMenuDidReload();
    EXPECT_EQ(panel->filters.filters().application, menu[1]) << "still offered";

    menu[1]->setBlacklisted(true);
    context().save();
    controller->appsController()->rearrangeObjects();
    panel->filters.applicationMenuDidReload();
    // Once the chosen application leaves the menu, the choice is cleared rather than kept
    // dangling.
    EXPECT_FALSE(panel->filters.filters().application);
}

}  // namespace
}  // namespace Quillbox::Testing
