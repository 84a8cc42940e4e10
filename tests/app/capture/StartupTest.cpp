/*
 * Tests the launch sequence: what a first launch creates on disk and in settings, that a renamed
 * default list survives relaunches, the alert shown when neither the menubar icon nor the panel
 * shortcut can open the program, and the exit when the store file is not a database.
 * RecordingPeers logs each call the delegate makes to the user-interface side and reports a
 * settable shortcut state; makeDelegate builds a fresh controller on the fixture's environment and
 * an AppDelegate whose terminate callback is logged as "terminate". Tests call
 * applicationDidFinishLaunching and then applicationWillTerminate, resetting the controller
 * between rounds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>

#include "app/capture/AppDelegate.h"
#include "app/capture/ApplicationPeers.h"
#include "app/capture/CaptureFixture.h"
#include "app/capture/HelperApp.h"
#include "app/model/RgbaImage.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;

class RecordingPeers final : public ApplicationPeers {
  public:
    void setupPanel() override { calls.push_back("panel"); }
    void displayPanel() override { calls.push_back("display panel"); }
    void setupShortcuts() override { calls.push_back("shortcuts"); }
    bool hasInstalledPanelShortcut() const override { return shortcutInstalled; }
    void installStatusItem() override { calls.push_back("install icon"); }
    void uninstallStatusItem() override { calls.push_back("remove icon"); }

    std::vector<std::string> calls;
    bool shortcutInstalled = true;
};

class StartupTest : public CaptureFixture {
  protected:
    // Replaces the fixture's controller on each call; the exit callback keeps the status the
    // controller exits with.
    std::unique_ptr<AppDelegate> makeDelegate() {
        controller = std::make_unique<CopyPasteController>(CopyPasteController::Environment{
            runLoop, defaults, workspace, notifications, alerts, sounds, pasteboard, storePath(),
            [this](int status) { exitStatus = status; }});
        return std::make_unique<AppDelegate>(defaults, alerts, *controller, peers,
                                             [this] { peers.calls.push_back("terminate"); });
    }
    // Lists are sorted oldest first, so a list created on a later launch would follow the
    // original.
    std::vector<std::string> listNames() {
        std::vector<std::string> names;
        for (const auto& list :
             context().fetch<PasteboardContentsList>({.entityName = EntityName::kList,
             .sortDescriptors = {{.keyPath = "creationDate", .ascending = true}}})) {
            names.push_back(list->name());
        }
        return names;
    }

    RecordingPeers peers;
    std::optional<int> exitStatus;
};

TEST_F(StartupTest, AFirstLaunchMakesThePrivateFolderAndTheFavoritesList) {
    auto delegate = makeDelegate();
    ASSERT_TRUE(delegate->applicationDidFinishLaunching());
    // The icon is installed last, after panel and shortcut setup.
    EXPECT_THAT(peers.calls, ElementsAre("panel", "shortcuts", "install icon"));
    struct stat folderStatus {};
    ASSERT_EQ(::stat(std::filesystem::path(storePath()).parent_path().c_str(), &folderStatus), 0);
    // Only the owner may read, write or enter the folder that holds the store.
    EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
    EXPECT_EQ(defaults.stringForKey("MainAppVersionString"), "2.4.0");
    EXPECT_EQ(defaults.objectForKey("BatchPastingDelay"), PropertyListValue(0.3));
    EXPECT_TRUE(defaults.boolForKey("UpdateClippingDatesWhenDuplicateRejected"));

    // Terminating and relaunching checks what the first launch stored, not just what it set up in
    // memory.
    delegate->applicationWillTerminate();
    controller.reset();
    launch();
    EXPECT_THAT(listNames(), ElementsAre("Favorites"));
    auto favorites = controller->defaultList();
    EXPECT_EQ(favorites->keyEquivalent(), "1");
    EXPECT_EQ(favorites->keyEquivalentModifierMask(), 0x100000);
    // The list icon is a 20-pixel-wide PNG, opaque at its centre and transparent at its corner.
    const auto icon = RgbaImage::fromPng(favorites->icon());
    EXPECT_EQ(icon.width(), 20);
    EXPECT_EQ(icon.pixel(10, 10).alpha, 255) << "the star fills the middle";
    EXPECT_EQ(icon.pixel(0, 0).alpha, 0);
}

TEST_F(StartupTest, AnExistingListIsNeverReplaced) {
    launch();
    controller->defaultList()->setName("Work");
    context().save();
    relaunch();
    EXPECT_THAT(listNames(), ElementsAre("Work"));
    EXPECT_EQ(controller->defaultList()->name(), "Work");
}

TEST_F(StartupTest, AProgramThatCannotBeReachedSaysSo) {
    // With the icon hidden, the shortcut is the only way in, so the alert depends on it alone.
    defaults.setBool(true, "hideIconOnMenubar");
    const struct {
        bool shortcutInstalled;
        const char* choice;
        std::vector<std::string> calls;
    } cases[] = {
        {true, nullptr, {"panel", "shortcuts"}},
        {false, "Open the window", {"panel", "shortcuts", "display panel"}},
        {false, "Quit Quillbox", {"panel", "shortcuts", "terminate"}},
    };
    for (const auto& c : cases) {
        peers.calls.clear();
        peers.shortcutInstalled = c.shortcutInstalled;
        if (c.choice) {
            // Queued before launch so the alert shown during applicationDidFinishLaunching is
            // answered with this button.
            alerts.chooseButton(c.choice);
        }
        auto delegate = makeDelegate();
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());
        EXPECT_EQ(peers.calls, c.calls);
        delegate->applicationWillTerminate();
        controller.reset();
    }
    // Only the two rows without a shortcut raise an alert.
    ASSERT_EQ(alerts.alerts().size(), 2u);
    const auto& alert = alerts.alerts()[0];
    EXPECT_EQ(alert.message, "Access to Quillbox has been disabled!");
    EXPECT_EQ(alert.informativeText,
              "Both its menubar icon and shortcut for opening its window have been disabled.\n\n"
              "To make the app accessible, open its window now, and unhide its menubar icon or "
              "enable its shortcut in Preferences.\n");
    EXPECT_THAT(alert.buttonTitles, ElementsAre("Open the window", "Quit Quillbox"));
}

TEST_F(StartupTest, AStoreThatDoesNotOpenEndsTheProgram) {
    // A file that is not a database sits at the store path, so opening the store fails.
    std::filesystem::create_directories(std::filesystem::path(storePath()).parent_path());
    std::ofstream(storePath()) << "not a database, but somebody's notes";
    auto delegate = makeDelegate();
    EXPECT_FALSE(delegate->applicationDidFinishLaunching());
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(alerts.alerts().size(), 1u);
    EXPECT_EQ(controller->queue(), nullptr);
}

TEST(HelperAppTest, NoHelperIsEverFoundOrAsked) {
    // With no helper present, every query reports absence and every action fails.
    EXPECT_EQ(HelperApp::URLScheme(), "QuillboxHelper2.2.1OrAbove://");
    EXPECT_EQ(HelperApp::urlSchemes().size(), 4u);
    EXPECT_FALSE(HelperApp::isSandboxed());
    EXPECT_FALSE(HelperApp::hasLatestVersion() || HelperApp::hasOlderVersion());
    EXPECT_FALSE(HelperApp::postKeyCodes({9}, true, false));
    EXPECT_FALSE(HelperApp::screencapture({"-i"}));
    EXPECT_FALSE(HelperApp::terminate());
}

}  // namespace
}  // namespace Quillbox::Testing
