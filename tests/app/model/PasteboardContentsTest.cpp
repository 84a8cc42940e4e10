/*
 * Exercises the clipping model through ClippingStoreFixture's context. It covers creating
 * clippings from pasteboard items, and keeping their pairs, dates and 64-bit ranks across a reopen
 * of the store. It covers stepping through the history by creation date, with equal dates and
 * deleted starting points, and looking up duplicates and shortcuts. It covers what deletion does
 * to the clipping's content, the kWillBeDeletedNotification observers and the owning application
 * or list. It also checks that item data is faulted back out after bulk reads, and how contents
 * are compared. The texts helper turns a result list into its strings, so each case can compare
 * plain text lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "ClippingStoreFixture.h"
#include "app/model/ContentKinds.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsList.h"
#include "store/Key.h"
#include "tern/checksum/Crc64.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> texts(const PasteboardContents::List& list) {
    std::vector<std::string> result;
    for (const auto& contents : list) {
        result.push_back(contents->itemsWrapper()->string().value_or("<none>"));
    }
    return result;
}

using ClippingTest = ClippingStoreFixture;

TEST_F(ClippingTest, ItemsKeepTheirPairsInOrderAcrossARestart) {
    auto clipping = PasteboardContents::createWithItems(
        {pasteboardItem({{"A", "a"}, {"B", "b1"}}), pasteboardItem({{"B", "b2"}, {"C", "c"}})},
        *context, dateFromSecondsSince1970(5));
    reopen();

    // The true argument takes the newest clipping first; elsewhere in this file false gives the
    // oldest first.
    auto stored = PasteboardContents::mostRecentlyCreated(true, *context, 1);
    ASSERT_EQ(stored.size(), 1u);
    auto items = stored[0]->itemsWrapper()->items();
    ASSERT_EQ(items.size(), 2u);
    std::vector<std::string> types;
    for (const auto& pair : items[1]->typesAndData()) {
        types.push_back(pair.type() + "=" + std::string(stringViewOf(pair.data())));
    }
    EXPECT_THAT(types, ElementsAre("B=b2", "C=c"));

    std::vector<std::string> distinct;
    // distinctTypesAndData keeps the first pair seen for each type across the items. Type B
    // therefore yields b1 from the first item, and b2 from the second is dropped.
    for (const auto& [type, pair] : stored[0]->distinctTypesAndData()) {
        distinct.push_back(type + "=" + std::string(stringViewOf(pair.data())));
    }
    EXPECT_THAT(distinct, ElementsAre("A=a", "B=b1", "C=c"));
    // A new clipping's last use date starts equal to its creation date, and its use count starts
    // at zero.
    EXPECT_EQ(stored[0]->creationDate(), dateFromSecondsSince1970(5));
    EXPECT_EQ(stored[0]->lastUseDate(), dateFromSecondsSince1970(5));
    EXPECT_EQ(stored[0]->useCount(), 0u);
}

TEST_F(ClippingTest, CreationLeavesOutTheTypesToAvoidUnlessTheCallerNamesOthers) {
    const auto item = pasteboardItem({{"com.microsoft.Link-Source", "source"},
                                      {PasteboardType::kString, "cell"},
                                      {"com.microsoft.ObjectLink", "link"}});
    // With no list of types to avoid given, the two Microsoft link types are left out and only the
    // plain text is stored.
    PasteboardContents::createWithItems({item}, *context, dateFromSecondsSince1970(1));
    // Naming the UTF-8 text type as the type to avoid replaces the default list, so here the two
    // Microsoft link types are kept and the text is dropped.
    PasteboardContents::createWithItems({item}, *context, dateFromSecondsSince1970(2), {},
                                        {"public.utf8-plain-text"});
    reopen();

    std::vector<std::vector<std::string>> stored;
    for (const auto& clipping : PasteboardContents::mostRecentlyCreated(false, *context, 2)) {
        stored.emplace_back();
        auto item = clipping->itemsWrapper()->items().at(0);
        for (const auto& pair : item->typesAndData()) {
            stored.back().push_back(pair.type());
        }
    }
    // Oldest first, the clipping dated 1 comes before the one dated 2.
    EXPECT_THAT(stored,
                ElementsAre(ElementsAre("public.utf8-plain-text"),
                            ElementsAre("com.microsoft.Link-Source", "com.microsoft.ObjectLink")));
}

TEST_F(ClippingTest, CreationDerivesKindsStringAndChecksum) {
    auto clipping = addText("hello");
    auto wrapper = clipping->itemsWrapper();
    EXPECT_EQ(wrapper->kinds(), ContentKind::kText);
    EXPECT_EQ(wrapper->string(), "hello");
    EXPECT_EQ(wrapper->crc64(), Tern::crc64(byteArrayFromString("hello")));
    EXPECT_EQ(clipping->crc64(), wrapper->crc64());
}

TEST_F(ClippingTest, RefreshStringPutsAPageNameBeforeItsAddressOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::optional<std::string> string;
    };
    const Case cases[] = {
        {"browser address field",
         {{PasteboardType::kString, "https://example.org/a"},
          {PasteboardType::kURLName, "Example page"}},
         "Example page\nhttps://example.org/a"},
        {"address without a name",
         {{PasteboardType::kString, "https://example.org/a"}},
         "https://example.org/a"},
        {"no text at all", {{"public.png", "\x89PNG"}}, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto clipping = PasteboardContents::createWithItems({pasteboardItem(test.pairs)}, *context,
                                                            dateFromSecondsSince1970(1));
        auto wrapper = clipping->itemsWrapper();
        EXPECT_EQ(wrapper->string(), test.string);
        // Calling refreshString twice must leave the string unchanged, so the page name is put
        // before the address only once.
        wrapper->refreshString();
        wrapper->refreshString();
        EXPECT_EQ(wrapper->string(), test.string);
    }
}

TEST_F(ClippingTest, SteppingThroughTheHistory) {
    auto oldest = addText("oldest", 1);
    auto middle = addText("middle", 2);
    auto newest = addText("newest", 3);
    context->save();

    struct Case {
        const char* name;
        std::shared_ptr<PasteboardContents> from;
        std::size_t count;
        bool older;
        std::vector<std::string> expected;
    };
    // With older set to false the steps go to newer clippings, but the result is still listed
    // newest first. A count larger than what remains just returns fewer clippings, and a count of
    // zero returns none.
    const Case cases[] = {
        {"older from the newest", newest, 1, true, {"middle"}},
        {"newer from the oldest", oldest, 1, false, {"middle"}},
        {"newer from the newest", newest, 1, false, {}},
        {"two older from the newest", newest, 2, true, {"middle", "oldest"}},
        {"all newer from the oldest, newest first", oldest, 5, false, {"newest", "middle"}},
        {"none asked", middle, 0, true, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(texts(PasteboardContents::mostRecentlyCreatedInMOC(*context, test.count,
                                                                     test.older, test.from)),
                  test.expected);
    }
}

TEST_F(ClippingTest, SteppingThroughEqualDatesVisitsEachClippingOnce) {
    addText("older", 1);
    addText("first", 2);
    addText("second", 2);
    addText("third", 2);
    addText("newer", 3);
    context->save();

    // The three clippings dated 2 are fetched in the store's order to serve as the reference.
    // Stepping down from the first of them must take the other two before moving on to an earlier
    // date.
    auto sameDate = context->fetch<PasteboardContents>(
        {.entityName = EntityName::kContents,
         .predicate = Key("creationDate") == dateFromSecondsSince1970(2),
         .sortDescriptors = {{.keyPath = "creationDate", .ascending = false}}});
    ASSERT_EQ(sameDate.size(), 3u);
    EXPECT_EQ(texts(PasteboardContents::mostRecentlyCreatedInMOC(*context, 3, true, sameDate[0])),
              texts({sameDate[1], sameDate[2],
                     PasteboardContents::mostRecentlyCreated(false, *context, 1)[0]}));

    // Stepping one at a time from the newest reaches every clipping exactly once.
    std::vector<std::string> visited;
    auto current = PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0);
    for (;;) {
        visited.push_back(*current->itemsWrapper()->string());
        auto next = PasteboardContents::mostRecentlyCreatedInMOC(*context, 1, true, current);
        if (next.empty()) {
            break;
        }
        current = next[0];
    }
    EXPECT_EQ(visited.size(), 5u);
    EXPECT_EQ(std::set<std::string>(visited.begin(), visited.end()).size(), 5u);
    EXPECT_EQ(visited.front(), "newer");
    EXPECT_EQ(visited.back(), "older");
}

TEST_F(ClippingTest, SteppingFromADeletedClippingTakesOnlyStrictlyOlderOnes) {
    addText("older", 1);
    addText("twin", 2);
    auto gone = addText("gone", 2);
    context->save();
    // After deletion, the same-dated "twin" is skipped, so stepping older from a deleted clipping
    // goes strictly to earlier dates.
    context->deleteObject(gone);
    EXPECT_THAT(texts(PasteboardContents::mostRecentlyCreatedInMOC(*context, 5, true, gone)),
                ElementsAre("older"));
}

TEST_F(ClippingTest, MostRecentlyCreatedQueries) {
    auto first = addText("same", 1);
    addText("other", 2);
    auto again = addText("same", 3);
    context->save();

    // Duplicate lookup works in both directions: the newer "same" finds the older one, and the
    // older finds the newer. It returns nullptr when no other clipping has the same contents.
    EXPECT_EQ(again->mostRecentlyCreatedDuplicate(), first);
    EXPECT_EQ(first->mostRecentlyCreatedDuplicate(), again);
    EXPECT_EQ(addText("unique", 4)->mostRecentlyCreatedDuplicate(), nullptr);
    // Oldest first, the two results are the first "same" (dated 1) and "other" (dated 2).
    EXPECT_THAT(texts(PasteboardContents::mostRecentlyCreated(false, *context, 2)),
                ElementsAre("same", "other"));
    EXPECT_EQ(
        PasteboardContents::mostRecentlyCreatedInMOC(*context, nullptr)->itemsWrapper()->string(),
        "unique");
    EXPECT_EQ(PasteboardContents::mostRecentlyCreatedInMOC(
                  *context, PasteboardContents::mostRecentlyCreated(true, *context, 1)[0]),
              again);
}

TEST_F(ClippingTest, ShortcutLookup) {
    addText("plain")->setShortcut("KCM:(9,256)");
    context->save();
    auto found = PasteboardContents::contentsInMOC(*context, "KCM:(9,256)");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->itemsWrapper()->string(), "plain");
    // Shortcut strings must match exactly; another key code finds nothing.
    EXPECT_EQ(PasteboardContents::contentsInMOC(*context, "KCM:(1,256)"), nullptr);
}

TEST_F(ClippingTest, DeletingAClippingTellsFirstThenRemovesItsContentAndLoneApplication) {
    struct Case {
        const char* name;
        bool blacklisted;
        bool secondClipping;
        bool applicationKept;
    };
    // The application is deleted along with its last clipping unless it is blacklisted. An
    // application that still has another clipping is kept either way.
    const Case cases[] = {
        {"last clipping of an ordinary application", false, false, false},
        {"last clipping of an excluded application", true, false, true},
        {"an application with another clipping", false, true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto app =
            PasteboardContentsApp::createWithName("Editor", "org.example.Editor", {}, *context);
        app->setBlacklisted(test.blacklisted);
        auto clipping = addText("text");
        clipping->setApplication(app);
        if (test.secondClipping) {
            addText("more")->setApplication(app);
        }
        context->save();

        bool hadApplicationWhenTold = false;
        // The observer is tied to this clipping's address. It records whether the application link
        // is still set when the notification arrives.
        auto observer = notifications.addObserver(PasteboardContents::kWillBeDeletedNotification,
                                                  clipping.get(), [&](const Notification&) {
                                                      hadApplicationWhenTold =
                                                          clipping->application() != nullptr;
                                                  });
        context->deleteObject(clipping);
        context->save();

        // The notification must be sent before the deletion clears the clipping's relationships.
        EXPECT_TRUE(hadApplicationWhenTold);
        EXPECT_EQ(PasteboardContentsApp::applicationWithBundleID("org.example.Editor", *context) !=
                      nullptr,
                  test.applicationKept);
        // The clipping's wrapper and item go with it, so each count drops to zero, or stays at one
        // when the second clipping exists.
        EXPECT_EQ(countOf(EntityName::kContents), test.secondClipping ? 1u : 0u);
        EXPECT_EQ(countOf(EntityName::kItemsWrapper), test.secondClipping ? 1u : 0u);
        EXPECT_EQ(countOf(EntityName::kItem), test.secondClipping ? 1u : 0u);

        // Apps and clippings are cleared between cases, since each case creates an "Editor"
        // application with the same bundle ID again.
        for (const auto& rest : context->fetch({.entityName = EntityName::kContents})) {
            context->deleteObject(rest);
        }
        for (const auto& rest : context->fetch({.entityName = EntityName::kApp})) {
            context->deleteObject(rest);
        }
        context->save();
    }
}

// Whether an application has clippings left is asked of the store, never by loading every
// clipping of the application, and sees the context's unsaved changes.
TEST_F(ClippingTest, DeletingAClippingProbesForTheApplicationsOtherClippings) {
    // The entries relationship description is used to ask whether the application's clippings have
    // been loaded into memory.
    const auto& entries = *pasteboardModel()->entity(EntityName::kApp)->relationship("entries");
    auto list = PasteboardContentsList::createWithName("Favourites", {}, *context,
                                                       dateFromSecondsSince1970(0));
    auto app = PasteboardContentsApp::createWithName("Editor", "org.example.Editor", {}, *context);
    for (const char* text : {"one", "two"}) {
        auto clipping = addText(text);
        clipping->setApplication(app);
        clipping->setList(list);
    }
    auto lone = addText("lone");
    lone->setApplication(app);
    reopen();

    // A copy from the application: it is found, the new clipping joins it and its duplicate is
    // looked up, all without loading the application's clippings.
    RunningApplication editor;
    editor.localizedName = "Editor";
    editor.bundleIdentifier = "org.example.Editor";
    auto application = PasteboardContentsApp::findOrCreateApplication(editor, *context);
    // Only "lone" is outside the list, so this fetch returns exactly that one clipping.
    auto clippings = context->fetch<PasteboardContents>(
        {.entityName = EntityName::kContents, .predicate = Key("list") == nullptr});
    ASSERT_EQ(clippings.size(), 1u);
    // An unsaved new clipping of the application keeps it alive.
    auto copy = addText("lone");
    copy->setApplication(application);
    EXPECT_EQ(copy->mostRecentlyCreatedDuplicate(), clippings[0]);
    // The duplicate lookup above must not have loaded the application's clippings.
    EXPECT_FALSE(application->isLoaded(entries));
    context->deleteObject(clippings[0]);
    EXPECT_FALSE(application->isDeleted());
    // Deleting a clipping checks for the application's other clippings without loading the
    // relationship, and it sees the unsaved copy.
    EXPECT_FALSE(application->isLoaded(entries));
    context->deleteObject(PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0));
    EXPECT_FALSE(application->isDeleted());

    // The list's two clippings go in one deletion: the second one finds the first already gone.
    context->deleteObject(context->fetch({.entityName = EntityName::kList}).at(0));
    EXPECT_TRUE(application->isDeleted());
    reopen();
    EXPECT_EQ(PasteboardContentsApp::applicationWithBundleID("org.example.Editor", *context),
              nullptr);
    // After reopening, the store holds no clippings and no application with this bundle ID.
    EXPECT_EQ(countOf(EntityName::kContents), 0u);
}

TEST_F(ClippingTest, DeletingAListDeletesItsClippingsWithTheirContent) {
    auto list = PasteboardContentsList::createWithName("Favourites", {}, *context,
                                                       dateFromSecondsSince1970(0));
    for (const char* text : {"one", "two", "three"}) {
        addText(text)->setList(list);
    }
    addText("unstarred");
    context->save();
    std::vector<const void*> told;
    // A null object makes the observer receive the notification from every clipping, so it counts
    // each deleted one.
    auto observer =
        notifications.addObserver(PasteboardContents::kWillBeDeletedNotification, nullptr,
                                  [&](const Notification& note) { told.push_back(note.object); });

    context->deleteObject(list);
    context->save();
    // Only the three starred clippings are deleted with the list. The unstarred one keeps its
    // wrapper and single item.
    EXPECT_EQ(told.size(), 3u);
    EXPECT_EQ(countOf(EntityName::kContents), 1u);
    EXPECT_EQ(countOf(EntityName::kItemsWrapper), 1u);
    EXPECT_EQ(countOf(EntityName::kItem), 1u);
}

TEST_F(ClippingTest, DeletingAnApplicationKeepsItsClippings) {
    auto app = PasteboardContentsApp::createWithName("Editor", "org.example.Editor", {}, *context);
    app->setBlacklisted(true);
    auto clipping = addText("text");
    clipping->setApplication(app);
    context->save();
    context->deleteObject(app);
    context->save();
    reopen();
    auto stored = PasteboardContents::mostRecentlyCreated(true, *context, 1);
    ASSERT_EQ(stored.size(), 1u);
    // Deleting the application clears the clipping's link to it and leaves the clipping itself
    // stored.
    EXPECT_EQ(stored[0]->application(), nullptr);
}

TEST_F(ClippingTest, ReceivingItemsTakesTheOtherWrapperAndDeletesTheOldOne) {
    auto clipping = addText("short");
    auto reread = addText("longer text");
    context->save();
    clipping->setInfo(std::string("rendered"));

    // After the handover, the clipping owns reread's wrapper, and its own old wrapper is deleted.
    // Its info is cleared as well.
    clipping->receiveItemsFromContents(*reread);
    context->deleteObject(reread);
    context->save();
    EXPECT_EQ(clipping->itemsWrapper()->string(), "longer text");
    EXPECT_FALSE(clipping->info().has_value());
    // Deleting reread afterwards leaves the handed-over wrapper in place, so one wrapper and one
    // item remain.
    EXPECT_EQ(countOf(EntityName::kItemsWrapper), 1u);
    EXPECT_EQ(countOf(EntityName::kItem), 1u);
}

TEST_F(ClippingTest, ItemsNoLongerHeldAreDeleted) {
    auto wrapper = PasteboardContents::createWithItems(
                       {pasteboardItem({{"A", "a"}}), pasteboardItem({{"B", "b"}})}, *context,
                       dateFromSecondsSince1970(1))
                       ->itemsWrapper();
    context->save();
    // Keeping only the second item orphans the first, and the save deletes it.
    wrapper->setItems({wrapper->items()[1]});
    context->save();
    EXPECT_EQ(countOf(EntityName::kItem), 1u);
}

TEST_F(ClippingTest, BulkReadsLeaveItemDataUnloaded) {
    // 4096 bytes of text give the item data worth releasing, so the fault state can be observed.
    addText(std::string(4096, 'x'));
    reopen();
    auto clipping = PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0);
    const auto& typesAndData =
        *pasteboardModel()->entity(EntityName::kItem)->attribute("typesAndData");

    std::shared_ptr<PasteboardContentsItem> item;
    // Inside the block the item data is loaded and its length read. Afterwards the item becomes a
    // fault again, with the data no longer loaded.
    clipping->preserveAnyFaultsOfItemsDuring([&] {
        item = clipping->itemsWrapper()->items().at(0);
        EXPECT_EQ(item->typesAndData().at(0).dataLength(), 4096u);
        EXPECT_TRUE(item->isLoaded(typesAndData));
    });
    EXPECT_FALSE(item->isLoaded(typesAndData));
    EXPECT_TRUE(item->isFault());

    // Content that was loaded before the read stays loaded.
    auto wrapper = clipping->itemsWrapper();
    // Touching the wrapper and the item before the block loads them.
    // preserveAnyFaultsOfItemsDuring must then leave them loaded.
    wrapper->kinds();
    item->typesAndData();
    clipping->preserveAnyFaultsOfItemsDuring([&] { clipping->itemsWrapper()->readString(); });
    EXPECT_TRUE(item->isLoaded(typesAndData));
}

TEST_F(ClippingTest, ContentComparisons) {
    auto text = addText("hello");
    auto sameText = PasteboardContents::createWithItems(
        {pasteboardItem({{"public.utf16-plain-text", "hello"}})}, *context,
        dateFromSecondsSince1970(1));
    auto richer = PasteboardContents::createWithItems(
        {pasteboardItem(
            {{PasteboardType::kString, "hello"}, {PasteboardType::kRTF, "{\\rtf1 hello}"}})},
        *context, dateFromSecondsSince1970(2));
    auto other = addText("other");

    EXPECT_TRUE(text->hasSameContentsAs(*sameText)) << "same data under another type";
    EXPECT_FALSE(text->hasSameContentsAs(*richer));
    // Being an approximate subset goes one way only: plain text is covered by the same text with
    // rich text added, not the other way round.
    EXPECT_TRUE(text->isApproxSubsetOfContents(*richer));
    EXPECT_FALSE(richer->isApproxSubsetOfContents(*text));
    // Matching plain text is enough for hasSameContentsOrPlainTextAs, even though the full
    // contents differ.
    EXPECT_TRUE(text->hasSameContentsOrPlainTextAs(*richer));
    EXPECT_FALSE(text->hasSameContentsOrPlainTextAs(*other));

    // Without text only the checksums can tell.
    auto image = PasteboardContents::createWithItems({pasteboardItem({{"public.png", "one"}})},
                                                     *context, dateFromSecondsSince1970(3));
    auto otherImage = PasteboardContents::createWithItems({pasteboardItem({{"public.png", "two"}})},
                                                          *context, dateFromSecondsSince1970(4));
    auto sameImage = PasteboardContents::createWithItems({pasteboardItem({{"public.tiff", "one"}})},
                                                         *context, dateFromSecondsSince1970(5));
    EXPECT_FALSE(image->hasSameContentsOrPlainTextAs(*otherImage));
    // These images have no text, so "one" as PNG and "one" as TIFF match only because their data
    // checksums are equal.
    EXPECT_TRUE(image->hasSameContentsOrPlainTextAs(*sameImage));
}

TEST_F(ClippingTest, RanksKeepAll64Bits) {
    // A value one below the int64 maximum would lose its low bits if it passed through a narrower
    // or floating type on the way to the store.
    const std::int64_t rank = std::numeric_limits<std::int64_t>::max() - 1;
    addText("ranked")->setRankInList(rank);
    reopen();
    EXPECT_EQ(PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0)->rankInList(), rank);
}

TEST_F(ClippingTest, DetailedDumpListsItemsAndPairs) {
    auto clipping =
        PasteboardContents::createWithItems({pasteboardItem({{PasteboardType::kString, "abc"}})},
                                            *context, dateFromSecondsSince1970(1));
    std::string dump = clipping->detailedDump();
    EXPECT_NE(dump.find("(1) Item "), std::string::npos) << dump;
    EXPECT_NE(dump.find("isTextBased=1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\t[1] "), std::string::npos) << dump;
    // The dump writes the checksum in lowercase hex. It is the same value as 0x4431BB39B27363A7
    // for "abc" in the pair tests.
    EXPECT_NE(dump.find("\"public.utf8-plain-text\" 3 bytes crc64=0x4431bb39b27363a7"),
              std::string::npos)
        << dump;
}

}  // namespace
}  // namespace Quillbox::Testing
