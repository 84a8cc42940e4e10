// Trimming the history in one batch deletion does what deleting the clippings one by one does:
// their wrappers and items go, an application left without clippings goes unless it is excluded,
// and loaded clippings announce that they will be deleted.
#include <gtest/gtest.h>

#include "ClippingStoreFixture.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardContentsList.h"
#include "store/Key.h"

namespace Quillbox::Testing {
namespace {

using HistoryBatchDeletionTest = ClippingStoreFixture;

// Three applications, the second blacklisted. The clippings are numbered so that the three old
// ones are the oldest, and the starred one is kept out of the deletion by belonging to a list.
TEST_F(HistoryBatchDeletionTest, OldestUnstarredClippingsGoWithWhatTheyAloneHeld) {
    auto keeper =
        PasteboardContentsApp::createWithName("Keeper", "org.example.Keeper", {}, *context);
    auto excluded =
        PasteboardContentsApp::createWithName("Excluded", "org.example.Excluded", {}, *context);
    excluded->setBlacklisted(true);
    auto lone = PasteboardContentsApp::createWithName("Lone", "org.example.Lone", {}, *context);
    auto list = PasteboardContentsList::createWithName("Starred", {}, *context, Date());
    addText("old keeper", 1)->setApplication(keeper);
    addText("old excluded", 2)->setApplication(excluded);
    addText("old lone", 3)->setApplication(lone);
    auto starred = addText("starred keeper", 4);
    starred->setApplication(keeper);
    starred->setList(list);
    addText("newest", 5);
    // Reopening drops the objects made during setup, so the clipping loaded below is the only one
    // in memory when the deletion runs.
    reopen();

    auto loaded = PasteboardContents::mostRecentlyCreated(false, *context, 1).at(0);
    ASSERT_EQ(loaded->itemsWrapper()->string(), "old keeper");
    std::vector<const void*> told;
    auto observer = notifications.addObserver(
        PasteboardContents::kWillBeDeletedNotification, nullptr,
        [&](const Notification& notification) { told.push_back(notification.object); });

    // Unstarred means no list. Sorted by creation date, the first three are the three old
    // clippings, and the limit leaves newest alone.
    FetchRequest oldestUnstarred{.entityName = EntityName::kContents,
                                 .predicate = Key("list") == nullptr,
                                 .sortDescriptors = {{.keyPath = "creationDate"}},
                                 .limit = 3};
    EXPECT_EQ(context->deleteObjects(oldestUnstarred), 3u);
    // Only the loaded clipping announces its deletion, and it is marked deleted in memory; the two
    // deleted without being loaded send nothing.
    EXPECT_EQ(told, std::vector<const void*>{loaded.get()});
    EXPECT_TRUE(loaded->isDeleted());

    // Reopening again makes the counts and lookups read what the store kept rather than objects
    // still in memory.
    reopen();
    auto remaining = PasteboardContents::mostRecentlyCreated(true, *context, 10);
    ASSERT_EQ(remaining.size(), 2u);
    EXPECT_EQ(remaining[0]->itemsWrapper()->string(), "newest");
    EXPECT_EQ(remaining[1]->itemsWrapper()->string(), "starred keeper");
    // One wrapper and one item per surviving clipping remain, so the deleted clippings' wrappers
    // and items went with them.
    EXPECT_EQ(countOf(EntityName::kItemsWrapper), 2u);
    EXPECT_EQ(countOf(EntityName::kItem), 2u);
    // Keeper still has the starred clipping. Excluded has none left but survives because it is
    // blacklisted, while Lone, left with none, is gone.
    EXPECT_NE(PasteboardContentsApp::applicationWithBundleID("org.example.Keeper", *context),
              nullptr);
    EXPECT_NE(PasteboardContentsApp::applicationWithBundleID("org.example.Excluded", *context),
              nullptr);
    EXPECT_EQ(PasteboardContentsApp::applicationWithBundleID("org.example.Lone", *context),
              nullptr);
    // Keeper's entry for old keeper went with it, leaving only the starred clipping.
    EXPECT_EQ(remaining[1]->application()->entries().size(), 1u);
}

}  // namespace
}  // namespace Quillbox::Testing
