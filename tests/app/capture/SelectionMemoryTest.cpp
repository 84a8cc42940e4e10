/*
 * Tests how a clipping queue remembers selected clippings across filtering, steps through the
 * history in copy order, and reapplies a contents transformer to the clipboard. The fixture
 * captures the texts "1" to "4" one by one, so the newest, "4", sits at index 0 and "1" at index
 * 3, and then records the queue's before- and after-selection notifications as strings such as
 * "before 0". UppercaseTransformer gives the queue a transformation the test can toggle: while on
 * it upper-cases the text it returns, and set() calls the handler the queue registered so the
 * queue reacts to the change.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/capture/CaptureFixture.h"
#include "app/capture/ContentsTransformer.h"
#include "app/capture/MacClipboard.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A transformer that upper-cases plain text, switched on and off by the test.
class UppercaseTransformer final : public ContentsTransformer {
  public:
    bool hasTransformations() const override { return on; }
    std::vector<PasteboardItem> pasteboardItems(PasteboardContents& contents) override {
        auto text = contents.itemsWrapper()->readString().value_or("");
        if (on) {
            // Each byte goes through unsigned char before toupper, since passing a negative char
            // value is undefined.
            for (auto& c : text) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        return {pasteboardItem({{"public.utf8-plain-text", text}})};
    }
    void setChangeHandler(ChangeHandler handler) override { changed = std::move(handler); }
    void set(bool value) {
        on = value;
        if (changed) {
            changed();
        }
    }

    bool on = false;
    ChangeHandler changed;
};

class SelectionMemoryTest : public CaptureFixture {
  protected:
    SelectionMemoryTest() {
        launch();
        for (const char* text : {"1", "2", "3", "4"}) {
            copyText(text);
            settle();
        }
        connections.push_back(notifications.addObserver(
            PasteboardContentsQueue::kBeforeChangingSelectionIndexes, &queue(),
            [this](const Notification& n) {
                posted.push_back("before " +
                                 indexes(n, PasteboardContentsQueue::kOldSelectionIndexes));
            }));
        connections.push_back(notifications.addObserver(
            PasteboardContentsQueue::kAfterChangingSelectionIndexes, &queue(),
            [this](const Notification& n) {
                posted.push_back("after " +
                                 indexes(n, PasteboardContentsQueue::kNewSelectionIndexes));
            }));
    }
    // Joins the indexes without separators, so {1, 2} becomes "12".
    static std::string indexes(const Notification& notification, const char* key) {
        std::string text;
        for (const auto& index : *notification.userInfo.at(key).getIf<PropertyListValue::Array>()) {
            text += std::to_string(index.toInteger());
        }
        return text;
    }
    std::vector<std::string> remembered() {
        std::vector<std::string> texts;
        for (const auto& contents : queue().selectionMemory()) {
            texts.push_back(contents->itemsWrapper()->string().value());
        }
        return texts;
    }
    std::string text(const std::shared_ptr<PasteboardContents>& contents) {
        return contents ? contents->itemsWrapper()->string().value() : "none";
    }

    std::vector<boost::signals2::scoped_connection> connections;
    std::vector<std::string> posted;
};

TEST_F(SelectionMemoryTest, ClickingReplacesShiftClickingEvolvesAndHiddenClippingsStay) {
    // Capture selected the newest clipping, so the old selection is index 0 and the new one index
    // 1, which is "3".
    queue().setSelectionIndexes(IndexSet{1});
    EXPECT_THAT(posted, ElementsAre("before 0", "after 1")) << "the newest was selected on capture";
    // Selecting inside evolveSelectionMemoryDuring makes the memory hold "3" and "2".
    queue().evolveSelectionMemoryDuring([&] { queue().setSelectionIndexes(IndexSet{1, 2}); });
    EXPECT_THAT(remembered(), UnorderedElementsAre("3", "2"));

    // Hide "3" and "2": they stay remembered, and come back selected when shown again.
    const auto all = queue().fetchPredicate();
    // Only "4" and "1" remain shown, so index 1 now means "1" and both remembered clippings are
    // hidden.
    queue().setFetchPredicate(Key("itemsWrapper.string").in({Value("1"), Value("4")}));
    queue().fetch();
    EXPECT_TRUE(queue().selectedObjects().empty());
    // Evolving adds "1" and keeps the hidden "3" and "2".
    queue().evolveSelectionMemoryDuring([&] { queue().setSelectionIndexes(IndexSet{1}); });
    EXPECT_THAT(remembered(), UnorderedElementsAre("3", "2", "1"));
    queue().setFetchPredicate(all);
    queue().fetch();
    // Showing everything again selects all three remembered clippings, at indexes 1, 2 and 3.
    EXPECT_EQ(queue().selectionIndexes(), (IndexSet{1, 2, 3}));

    // A plain selection change, outside evolveSelectionMemoryDuring, replaces the memory with just
    // the new selection.
    queue().setSelectionIndexes(IndexSet{0});
    EXPECT_THAT(remembered(), ElementsAre("4"));
}

TEST_F(SelectionMemoryTest, SteppingWalksTheWholeHistoryByCreation) {
    // Index 3 is the oldest, "1": backward from it gives nothing, forward gives "2".
    queue().setSelectionIndexes(IndexSet{3});
    EXPECT_EQ(text(queue().mostRecentlyCopiedInBackwardDirection(true)), "none");
    EXPECT_EQ(text(queue().mostRecentlyCopiedInBackwardDirection(false)), "2");
    // From "3" at index 1, backward gives "2" and forward gives "4".
    queue().setSelectionIndexes(IndexSet{1});
    EXPECT_EQ(text(queue().mostRecentlyCopiedInBackwardDirection(true)), "2");
    EXPECT_EQ(text(queue().mostRecentlyCopiedInBackwardDirection(false)), "4");

    // Without a selection or memory: the newest going back, the oldest going forward.
    queue().setSelectionIndexes(IndexSet{});
    EXPECT_TRUE(queue().selectionMemory().empty());
    EXPECT_EQ(text(queue().mostRecentlyCopiedInBackwardDirection(true)), "4");
    EXPECT_EQ(text(queue().mostRecentlyCopiedInBackwardDirection(false)), "1");
}

TEST_F(SelectionMemoryTest, ChangingTransformationsRewritesTheClipboardWithoutACapture) {
    auto owned = std::make_unique<UppercaseTransformer>();
    auto& transformer = *owned;
    queue().setContentsTransformer(std::move(owned));
    copyText("quiet");
    settle();
    // Switching the transformer on makes the queue rewrite the clipboard with the transformed
    // current clipping.
    transformer.set(true);
    auto onPasteboard = pasteboard.items().at(0).data("public.utf8-plain-text");
    EXPECT_EQ(stringViewOf(*onPasteboard), "QUIET");
    observer.calls.clear();
    // The rewrite must not be captured as a new copy, so no observer call follows within a second.
    runLoop.advance(1);
    EXPECT_TRUE(observer.calls.empty()) << "our rewrite is no copy";

    // After an excluded copy nothing rewrites the clipboard.
    auto app = PasteboardContentsApp::createWithName("Vault", "org.example.Vault", {}, context());
    app->setBlacklisted(true);
    context().save();
    workspace.setRunningApplications({{"Vault", "org.example.Vault", {}, 105, true}});
    // Copied while the excluded application is frontmost; toggling the transformer afterwards must
    // leave the clipboard as that application wrote it.
    copyFrom(105, {pasteboardItem({{"public.utf8-plain-text", "secret stuff"}})});
    settle();
    transformer.set(false);
    transformer.set(true);
    onPasteboard = pasteboard.items().at(0).data("public.utf8-plain-text");
    EXPECT_EQ(stringViewOf(*onPasteboard), "secret stuff");
}

}  // namespace
}  // namespace Quillbox::Testing
