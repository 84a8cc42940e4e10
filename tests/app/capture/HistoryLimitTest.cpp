/*
 * Covers how the history is trimmed: the limit on unstarred clippings, deletion at quit and at
 * launch, and deletion by index while shortcuts are released. It also covers the confirmations
 * from DeleteManager and AutoDeleteSheetController, and the latter's number parser. Starring puts
 * a clipping in the default list, which keeps it out of every trim, and all counts are read after
 * relaunch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/capture/AutoDeleteSheetController.h"
#include "app/capture/CaptureFixture.h"
#include "app/capture/DeleteManager.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;

class HistoryLimitTest : public CaptureFixture {
  protected:
    HistoryLimitTest() { launch(); }

    // Settles after each copy so every text becomes its own clipping, with the newest first.
    void capture(const std::vector<std::string>& texts) {
        for (const auto& text : texts) {
            copyText(text);
            settle();
        }
    }
    void star(const std::string& text) {
        storedText(text)->setList(controller->defaultList());
        context().save();
    }
};

TEST_F(HistoryLimitTest, CapturesKeepTheUnstarredClippingsWithinTheLimit) {
    // With a limit of 3 and "a" starred, capturing "f" leaves the three newest unstarred clippings
    // plus "a".
    controller->setNumberUnstarredItemsToKeep(3);
    capture({"a", "b"});
    star("a");
    capture({"c", "d", "e", "f"});
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("f", "e", "d", "a")) << "starred clippings stay";
}

TEST_F(HistoryLimitTest, OnlyALowerPositiveLimitDeletes) {
    capture({"1", "2", "3", "4", "5"});
    // Each case sets a limit, reads back the stored value, and counts what survives relaunch. Zero
    // and negative limits leave the stored value as it was, 1000 at first and 4 after the limit of
    // 4, so only 4 and 2 delete.
    const struct {
        std::int64_t limit;
        std::int64_t stored;
        std::size_t left;
    } cases[] = {
        {0, 1000, 5},  // no limit: never stored, deletes nothing
        {-3, 1000, 5}, {10, 10, 5},   {4, 4, 4},
        {-1, 4, 4},    {100, 100, 4},  // raising deletes nothing
        {2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        controller->setNumberUnstarredItemsToKeep(c.limit);
        EXPECT_EQ(controller->numberUnstarredItemsToKeep(), c.stored);
        relaunch();
        EXPECT_EQ(storedTexts().size(), c.left);
    }
    EXPECT_THAT(storedTexts(), ElementsAre("5", "4"));
}

TEST_F(HistoryLimitTest, QuittingMayDeleteEveryUnstarredClipping) {
    capture({"keep", "drop 1", "drop 2"});
    star("keep");
    relaunch();
    EXPECT_EQ(storedTexts().size(), 3u) << "not asked to";
    // Deletes at quit every clipping not in the default list, so only the starred "keep" remains.
    defaults.setBool(true, "AutoDeleteUnstarredClippingsAtExit");
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("keep"));
}

TEST_F(HistoryLimitTest, TheLaunchDeletesTheNewestClippingsOnceWhenAsked) {
    capture({"1", "2", "3"});
    // Asks the next launch to delete the two newest clippings, "3" and "2".
    defaults.setInteger(2, "DeleteRecentlyCreatedAtLaunch");
    // A crash in the middle of the deletion must find the request gone at the next launch.
    std::vector<bool> askedWhileDeleting;
    // Records, at each deletion, whether the request was still in the defaults.
    auto deleting = notifications.addObserver(
        PasteboardContents::kWillBeDeletedNotification, nullptr, [&](const Notification&) {
            askedWhileDeleting.push_back(
                !defaults.objectForKey("DeleteRecentlyCreatedAtLaunch").isNull());
        });
    relaunch();
    // Two deletions, each after the request had already been removed.
    EXPECT_EQ(askedWhileDeleting, (std::vector<bool>{false, false}));
    EXPECT_THAT(storedTexts(), ElementsAre("1"));
    EXPECT_TRUE(defaults.objectForKey("DeleteRecentlyCreatedAtLaunch").isNull());
    // The second relaunch deletes nothing more, because the request was used up.
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("1"));
}

// Lets go of shortcuts as the real registry may: by touching the history, which then moves its rows
// at once.
class RearrangingShortcutRegistry final : public ContentsShortcutRegistry {
  public:
    explicit RearrangingShortcutRegistry(PasteboardContentsQueue& queue) : queue_(queue) {}
    // Reorders the queue's rows while the deletion is under way, so positions read after a release
    // would point at other clippings.
    void releaseShortcutOf(PasteboardContents&) override { queue_.rearrangeObjects(); }

  private:
    PasteboardContentsQueue& queue_;
};

TEST_F(HistoryLimitTest, DeletingByIndexesDeletesTheClippingsThatWereThere) {
    capture({"1", "2", "3", "4"});
    ASSERT_EQ(queue().count(), 4u);
    // Every clipping gets a shortcut, so deleting any of them calls releaseShortcutOf.
    for (const char* text : {"1", "2", "3", "4"}) {
        storedText(text)->setShortcut(std::string("F") + text);
    }
    context().save();
    RearrangingShortcutRegistry shortcuts(queue());
    controller->setShortcutRegistry(&shortcuts);
    // With the newest first, indexes 0 and 2 are "4" and "2", so "3" and "1" must remain.
    controller->deletePasteboardContentsAtIndexSet(IndexSet{0, 2});
    // Detached before the local registry goes out of scope.
    controller->setShortcutRegistry(nullptr);
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("3", "1"));
}

TEST_F(HistoryLimitTest, DeletingSeveralAsksUnlessTheUserSaidNotTo) {
    DeleteManager manager(defaults, alerts);
    int deletions = 0;
    auto deletion = [&] { ++deletions; };
    // A single item is deleted without an alert.
    EXPECT_TRUE(manager.confirm("DontConfirmDeleteItemsWithDeleteKey", 1, deletion));
    EXPECT_TRUE(alerts.alerts().empty()) << "one clipping goes without asking";
    // Answers the next alert with Cancel, so deleting two is refused.
    alerts.chooseButton("Cancel");
    EXPECT_FALSE(manager.confirm("DontConfirmDeleteItemsWithDeleteKey", 2, deletion));
    alerts.chooseButton("Delete 3 Items", true);
    EXPECT_TRUE(manager.confirm("DontConfirmDeleteItemsWithDeleteKey", 3, deletion));
    // After the previous answer, four items are deleted without a further alert.
    EXPECT_TRUE(manager.confirm("DontConfirmDeleteItemsWithDeleteKey", 4, deletion));
    // Deletions happened for 1, 3 and 4 items. The two alerts were for 2 and 3 items.
    EXPECT_EQ(deletions, 3);
    ASSERT_EQ(alerts.alerts().size(), 2u);
    EXPECT_EQ(alerts.alerts()[1].message, "Are you sure you want to delete the 3 items?");
    EXPECT_EQ(alerts.alerts()[1].informativeText, "Deleted items cannot be restored.");
    EXPECT_EQ(alerts.alerts()[1].iconName, "NSTrashEmpty");
}

TEST_F(HistoryLimitTest, TheLimitSheetAcceptsWholeNumbersAndConfirmsDeletions) {
    // Refused inputs: empty, zero, negative, fractional, exponent, ten digits, and trailing
    // characters after a number.
    for (const char* text : {"", "0", "-1", "1.5", "1e3", "1000000000", "0000000001x"}) {
        EXPECT_EQ(AutoDeleteSheetController::numberFromField(text), std::nullopt) << text;
    }
    // Nine digits is the largest value accepted here.
    EXPECT_EQ(AutoDeleteSheetController::numberFromField("999999999"), 999999999);
    EXPECT_EQ(AutoDeleteSheetController::numberFromField("7"), 7);

    capture({"1", "2", "3", "4"});
    AutoDeleteSheetController sheet(*controller, alerts);
    // A limit of 10 is above the four clippings, so it is saved without asking.
    EXPECT_TRUE(sheet.done(10));
    EXPECT_TRUE(alerts.alerts().empty());
    alerts.chooseButton("Cancel");
    // Cancelling leaves the earlier limit of 10 in place.
    EXPECT_FALSE(sheet.done(1));
    EXPECT_EQ(controller->numberUnstarredItemsToKeep(), 10);
    // Confirming 2 deletes the oldest two, "1" and "2".
    EXPECT_TRUE(sheet.done(2));
    ASSERT_EQ(alerts.alerts().size(), 2u);
    EXPECT_EQ(alerts.alerts()[1].message,
              "Are you sure to delete the oldest 2 unstarred clippings now?");
    EXPECT_EQ(alerts.alerts()[1].informativeText,
              "You have 4 unstarred clippings, but you keep only 2 of them. So the older 2 will be "
              "deleted.");
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("4", "3"));
}

}  // namespace
}  // namespace Quillbox::Testing
