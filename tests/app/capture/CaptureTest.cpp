/*
 * Exercises capture end to end through CaptureFixture. Tests script the front application and the
 * in-memory pasteboard, then advance the manual run loop in kTick steps. settle() lets pending
 * work finish, and relaunch() reloads the store, so storedTexts() and storedText() show only what
 * was persisted. Most tests check the observer's call sequence together with what survives a
 * relaunch. The cases cover how a copy is attributed to an application, the program's own writes,
 * excluded or secret content, recording switched off, private pasteboard types, content added
 * after the copy, and a second queue destroyed mid-test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/capture/CaptureFixture.h"
#include "app/capture/PasteboardTransfer.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CaptureTest : public CaptureFixture {
  protected:
    // Launching in the constructor means every test body starts with controller, queue() and
    // context() in place.
    CaptureTest() { launch(); }

    // Creates the stored application record with the name and bundle ID and flags it blacklisted.
    // It saves at once so the exclusion is in the store before any copy is made.
    void exclude(const std::string& bundleID, const std::string& name) {
        auto app = PasteboardContentsApp::createWithName(name, bundleID, {}, context());
        app->setBlacklisted(true);
        context().save();
    }
};

TEST_F(CaptureTest, ACopyIsStoredOnceWithTheApplicationInFrontAtThePreviousTick) {
    // 101 is in front for the first tick. 102 comes to front before the tick that sees the copy,
    // so the clipping must still name 101, the editor.
    workspace.setFrontmostApplication(101);
    runLoop.advance(kTick);
    pasteboard.writeItems({pasteboardItem({{kText, "hello"}})});
    // The user switches right after copying; the tick that sees the copy still knows the editor.
    workspace.setFrontmostApplication(102);
    runLoop.advance(kTick);
    settle();
    EXPECT_THAT(observer.calls, ElementsAre("application", "before adding", "added"));
    EXPECT_EQ(pasteboard.dataRequestCount(kText), 2u) << "read twice, 0.3 s apart";

    // Relaunching before the checks proves the clipping and its application were saved, not only
    // kept in memory.
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("hello"));
    EXPECT_EQ(storedText("hello")->application()->bundleID(), "org.example.Editor");
}

// As on the desktop: the pasteboard's changes are polled at once, and the timer runs only after the
// application in front changed.
TEST_F(CaptureTest, TicksOnDemandStillAttributeACopyToTheApplicationInFrontAtThePreviousTick) {
    // announcesChanges is set and 102 is put in front before relaunch, so the program restarts
    // with both.
    announcesChanges = true;
    workspace.setFrontmostApplication(102);
    relaunch();
    auto& monitor = controller->clipboard()->monitor();
    EXPECT_EQ(monitor.pollTimer(), nullptr) << "idle: no timer";
    // Switching the front application starts a single timer tick that records 101 as the front
    // application. The timer is gone again by 1.5 ticks.
    workspace.setFrontmostApplication(101);
    runLoop.advance(kTick * 1.5);
    EXPECT_EQ(monitor.pollTimer(), nullptr) << "one tick, then idle again";
    runLoop.advance(10);
    pasteboard.writeItems({pasteboardItem({{kText, "hello"}})});
    workspace.setFrontmostApplication(102);
    // This poll stands for an announced change. It runs with 102 already in front, so only the
    // front application recorded at the last tick can name the editor.
    monitor.pollPasteboard();
    settle();
    relaunch();
    ASSERT_NE(storedText("hello"), nullptr);
    ASSERT_NE(storedText("hello")->application(), nullptr);
    EXPECT_EQ(storedText("hello")->application()->bundleID(), "org.example.Editor");
}

TEST_F(CaptureTest, WithoutAnApplicationInFrontTheClippingHasNone) {
    // With no front application at the tick before the copy, the clipping is stored but has no
    // application.
    workspace.setFrontmostApplication(std::nullopt);
    runLoop.advance(kTick);
    pasteboard.writeItems({pasteboardItem({{kText, "orphan"}})});
    runLoop.advance(kTick);
    settle();
    relaunch();
    ASSERT_NE(storedText("orphan"), nullptr);
    EXPECT_EQ(storedText("orphan")->application(), nullptr);
}

TEST_F(CaptureTest, OwnWritesAreNeverCaptured) {
    copyText("first");
    settle();
    auto first = storedText("first");
    // Putting a stored clipping back on the pasteboard is the program's own write, so the next
    // tick must not record it.
    ASSERT_TRUE(queue().setCurrentPasteboardObjects(std::vector{first}, true));
    runLoop.advance(kTick);
    // A failed write says so and hides nothing: the next outside copy is captured.
    pasteboard.setWriteFault(MemoryPasteboard::WriteFault::ClearedOnly);
    // The ClearedOnly fault makes the write report failure. The following outside copy of "second"
    // must still be captured.
    EXPECT_FALSE(queue().setCurrentPasteboardObjects(std::vector{first}, true));
    pasteboard.setWriteFault(MemoryPasteboard::WriteFault::None);
    runLoop.advance(kTick);
    copyText("second");
    settle();
    // "second" is listed first and "first" second, and the observer shows exactly two capture
    // sequences, so neither write-back was recorded.
    EXPECT_THAT(storedTexts(), ElementsAre("second", "first"));
    EXPECT_THAT(observer.calls, ElementsAre("application", "before adding", "added", "application",
                                            "before adding", "added"));
}

TEST_F(CaptureTest, ExcludedOrSecretContentIsNeitherReadNorStored) {
    exclude("org.example.Browser", "Web Browser");
    workspace.setRunningApplications({
        {"Text Editor", "org.example.Editor", {}, 101, true},
        {"Web Browser", "org.example.Browser", {}, 102, false},
        {"1Password 7", "com.example.vault", {}, 103, false},
    });
    // Excluding the second application after the running list is set tests that a later exclusion
    // still takes effect.
    exclude("com.example.vault", "1Password 7");
    copyText("before");
    settle();
    // Three ways a copy is refused. The first comes from excluded application 102. The second
    // carries a type the case name ties to an excluded application. The third carries
    // kPasswordManagerHintType marked secret.
    const struct {
        const char* name;
        std::int64_t from;
        std::vector<PasteboardItem> items;
    } cases[] = {
        {"from an excluded application", 102, {pasteboardItem({{kText, "from browser"}})}},
        {"with the type of an excluded password manager",
         101,
         {pasteboardItem({{kText, "pw"}, {"com.agilebits.onepassword", ""}})}},
        {"marked secret",
         101,
         {pasteboardItem({{kText, "hunter2"}, {kPasswordManagerHintType, "secret"}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The calls and read counts are reset per case, so each expectation covers only that
        // case's copy.
        observer.calls.clear();
        pasteboard.resetDataRequestCounts();
        copyFrom(c.from, c.items);
        settle();
        EXPECT_THAT(observer.calls, ElementsAre("excluded"));
        EXPECT_THAT(queue().currentPasteboardObjects(), IsEmpty())
            << "no snapshot of what was not recorded";
        // Every data request counted overall is one for the hint type, so no other content of a
        // refused copy is fetched.
        EXPECT_EQ(pasteboard.dataRequestCount(),
                  pasteboard.dataRequestCount(kPasswordManagerHintType));
    }
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("before"));
}

TEST_F(CaptureTest, WhileRecordingIsOffNothingIsReadOrStored) {
    // Switched off through defaults while the program runs. Turning it back on below also needs no
    // relaunch.
    defaults.setBool(true, "StopRecordingNewClippings");
    pasteboard.resetDataRequestCounts();
    copyText("unrecorded");
    settle();
    EXPECT_THAT(queue().currentPasteboardObjects(), IsEmpty());
    // Not even the hint type is read while recording is off.
    EXPECT_EQ(pasteboard.dataRequestCount(), 0u);
    defaults.setBool(false, "StopRecordingNewClippings");
    copyText("recorded");
    settle();
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("recorded"));
}

TEST_F(CaptureTest, ApplicationsAreRecognisedByTheirPrivateTypes) {
    workspace.setRunningApplications({
        {"Text Editor", "org.example.Editor", {}, 101, true},
        {"TextExpander Helper", "com.example.expander", {}, 104, false},
    });
    // Maps pasteboard types to application names. The type with an empty name must be left out of
    // the built map.
    defaults.setObject(PropertyListValue::Dictionary{{"x-private-type", std::string("")},
                                                     {"x-other-type", std::string("Helper")}},
                       "AppSpecificClippingDataTypes");
    // Rebuilds the queue's type-to-application map from the defaults just written, because the
    // running queue's map was set before they changed.
    controller->queue()->setDataTypesToApps(controller->appSpecificClippingDataTypes());
    EXPECT_FALSE(queue().dataTypesToApps().contains("x-private-type"))
        << "an empty name would match every application";
    // The copy is made with the editor in front, yet the stored clipping must name the helper. The
    // attribution therefore comes from the item's extra type rather than from the front
    // application.
    copyFrom(101, {pasteboardItem({{kText, "expanded"}, {"org.nspasteboard.TransientType", ""}})});
    settle();
    relaunch();
    EXPECT_EQ(storedText("expanded")->application()->bundleID(), "com.example.expander");
}

TEST_F(CaptureTest, AStoredClippingIsOnlyUpdatedByLaterReadsOfItsCopy) {
    defaults.setBool(true, "RejectDuplicates");
    // Two items in one copy, "beta" then "alpha". This is the earlier clipping that the later copy
    // comes to match.
    copyFrom(101, {pasteboardItem({{kText, "beta"}}), pasteboardItem({{kText, "alpha"}})});
    copyText("gamma");
    settle();
    observer.calls.clear();
    pasteboard.writeItems({pasteboardItem({{kText, "beta"}})});
    // One tick captures "beta" alone. The extra 0.1 s keeps the addition below apart from that
    // tick.
    runLoop.advance(kTick);
    runLoop.advance(0.1);
    // The application adds the rest of its content, which makes it the same as the first copy.
    pasteboard.addData(1, kText, byteArrayFromString("alpha"));
    settle();
    EXPECT_THAT(observer.calls, ElementsAre("application", "before adding", "added", "updated"));
    relaunch();
    // Three clippings remain even with RejectDuplicates on. The update lands on the clipping just
    // added, and the older clipping it now equals is left alone.
    EXPECT_THAT(storedTexts(), ElementsAre("beta", "gamma", "beta"));
}

TEST_F(CaptureTest, ADestroyedHistoryControllerHearsNoMoreTicks) {
    RecordingObserver gone;
    {
        // A second queue over the same managed object context, synced with the program's
        // clipboard, so both queues record each copy while it lives.
        PasteboardContentsQueue other(controller->coreData()->managedObjectContext(), runLoop,
                                      workspace, notifications);
        other.syncWithMOC(*controller->clipboard(), {});
        other.addObserver(&gone);
        copyText("heard");
        settle();
        EXPECT_FALSE(gone.calls.empty());
        gone.calls.clear();
    }
    // Its scope has ended, so this copy must reach only the program's own queue.
    copyText("unheard");
    settle();
    EXPECT_TRUE(gone.calls.empty());
    // Both controllers recorded the first copy; only the program's own the second.
    EXPECT_THAT(storedTexts(), ElementsAre("unheard", "heard", "heard"));
}

}  // namespace
}  // namespace Quillbox::Testing
