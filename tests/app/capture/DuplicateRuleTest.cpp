/*
 * Checks when a copy counts as a duplicate of a stored clipping. write() puts items on the
 * pasteboard and passes one capture tick. A duplicate leaves a single "duplicate" observer call
 * naming the matched clipping, selects that clipping, and adds nothing to storage. The rules
 * covered are: the same content or part of it matching the clipboard's or the newest clipping;
 * equal plain text with different rich text matching only when close in time; RejectDuplicates
 * finding older clippings and renewing their dates unless told not to; and a deleted clipboard
 * clipping leaving a snapshot that matches nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/capture/CaptureFixture.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;

constexpr char kRTF[] = "public.rtf";

class DuplicateRuleTest : public CaptureFixture {
  protected:
    DuplicateRuleTest() { launch(); }

    // Advances one tick after writing so the monitor sees the change. settle() is still needed
    // before results are checked.
    void write(std::vector<PasteboardItem> items) {
        pasteboard.writeItems(std::move(items));
        runLoop.advance(kTick);
    }
    // One item with both a plain-text and an RTF representation, so tests can vary the styling
    // while keeping the text.
    PasteboardItem richText(const std::string& text, const std::string& rtf) {
        return pasteboardItem({{kText, text}, {kRTF, rtf}});
    }
    // Plain text of each clipping currently selected in the queue. A duplicate is expected to
    // select the clipping it matched.
    std::vector<std::string> selectedTexts() {
        std::vector<std::string> texts;
        for (const auto& object : queue().selectedObjects()) {
            texts.push_back(
                static_cast<PasteboardContents&>(*object).itemsWrapper()->string().value());
        }
        return texts;
    }
};

TEST_F(DuplicateRuleTest, ACopyOfTheClipboardsClippingOrOfPartOfItIsADuplicate) {
    defaults.setBool(true, "PlayCopySound");
    write({richText("same", "{\\rtf1 same}")});
    settle();
    const auto first = storedText("same");
    const auto firstDate = first->creationDate();
    // A full repeat of the content, and a copy of its plain text alone, both match the first
    // clipping.
    const struct {
        const char* name;
        std::vector<PasteboardItem> items;
    } duplicates[] = {
        {"the same content again, later", {richText("same", "{\\rtf1 same}")}},
        {"only its plain text", {pasteboardItem({{kText, "same"}})}},
    };
    for (const auto& d : duplicates) {
        SCOPED_TRACE(d.name);
        observer.calls.clear();
        write(d.items);
        settle();
        EXPECT_THAT(observer.calls, ElementsAre("duplicate"));
        // observer.duplicate holds the stored clipping the copy was matched to, which must be the
        // original rather than a new one.
        EXPECT_EQ(observer.duplicate, first);
        EXPECT_THAT(selectedTexts(), ElementsAre("same"));
    }
    EXPECT_EQ(sounds.requests().size(), 3u) << "one sound per copy, duplicates included";
    EXPECT_EQ(sounds.requests().back().soundName, "StaplePaper");
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("same"));
    EXPECT_EQ(storedText("same")->creationDate(), firstDate) << "dates stay without rejection";
}

TEST_F(DuplicateRuleTest, TheSamePlainTextCountsOnlyWithinASecond) {
    // Same text and different RTF, one tick apart. The second write is a duplicate.
    write({richText("text", "{\\rtf1 red}")});
    write({richText("text", "{\\rtf1 blue}")});
    settle();
    EXPECT_THAT(storedTexts(), ElementsAre("text")) << "re-styled within a second: a duplicate";
    // Five seconds later the same text with new styling is stored as a new clipping.
    runLoop.advance(5);
    write({richText("text", "{\\rtf1 green}")});
    settle();
    EXPECT_THAT(storedTexts(), ElementsAre("text", "text"));
}

TEST_F(DuplicateRuleTest, PartOfTheNewestClippingIsADuplicateEvenWhenAnotherIsOnTheClipboard) {
    write({pasteboardItem({{kText, "old"}})});
    settle();
    write({richText("newest", "{\\rtf1 newest}")});
    settle();
    // Puts "old" on the clipboard, so the match below can only come from "newest" being the newest
    // clipping.
    queue().setCurrentPasteboardObjects(std::vector{storedText("old")}, false);
    runLoop.advance(5);
    write({pasteboardItem({{kText, "newest"}})});
    settle();
    EXPECT_EQ(observer.duplicate, storedText("newest"));
    EXPECT_THAT(storedTexts(), ElementsAre("newest", "old"));
}

TEST_F(DuplicateRuleTest, RejectingDuplicatesFindsOlderOnesAndRenewsTheirDates) {
    defaults.setBool(true, "RejectDuplicates");
    write({pasteboardItem({{kText, "last week"}})});
    settle();
    // Backdates the clipping by 7 * 24 * 3600 = 604800 seconds, so a renewed date is easy to tell
    // apart.
    const auto lastWeek = dateFromSecondsSince1970(runLoop.clock().now() - 7 * 24 * 3600);
    storedText("last week")->setCreationDate(lastWeek);
    storedText("last week")->setLastUseDate(lastWeek);
    write({pasteboardItem({{kText, "today"}})});
    settle();
    const double now = runLoop.clock().now();
    write({pasteboardItem({{kText, "last week"}})});
    settle();
    // No new clipping is stored. The rejected copy's clipping moves ahead of "today" because its
    // dates were renewed to the time of the copy.
    EXPECT_THAT(storedTexts(), ElementsAre("last week", "today"));
    EXPECT_THAT(selectedTexts(), ElementsAre("last week"));
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("last week", "today"));
    EXPECT_NEAR(secondsSince1970(*storedText("last week")->creationDate()), now, 1);

    defaults.setBool(false, "UpdateClippingDatesWhenDuplicateRejected");
    // An hour later, so a renewed date would put "today" ahead of "other".
    runLoop.advance(3600);
    write({pasteboardItem({{kText, "other"}})});
    write({pasteboardItem({{kText, "today"}})});
    settle();
    // With renewal off, the rejected "today" keeps its old date and stays last.
    EXPECT_THAT(storedTexts(), ElementsAre("other", "last week", "today"));
}

TEST_F(DuplicateRuleTest, DeletingTheClipboardsClippingLeavesASnapshotThatMatchesNothing) {
    write({pasteboardItem({{kText, "doomed"}})});
    settle();
    controller->deletePasteboardContents(storedText("doomed"));
    context().save();
    // The clipboard snapshot survives the deletion and keeps its contents, but it no longer refers
    // to a stored clipping.
    const auto current = queue().currentPasteboardObjects();
    ASSERT_EQ(current.size(), 1u);
    EXPECT_FALSE(current.front().isStored());
    EXPECT_EQ(current.front().contents->itemsWrapper()->string(), "doomed");
    runLoop.advance(5);
    // Five seconds later the same text is stored as a new clipping, because the snapshot matches
    // nothing.
    write({pasteboardItem({{kText, "doomed"}})});
    settle();
    EXPECT_THAT(storedTexts(), ElementsAre("doomed"));
}

}  // namespace
}  // namespace Quillbox::Testing
