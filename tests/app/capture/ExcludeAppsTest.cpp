/*
 * Drives ExcludeAppsController, the sheet that adds applications to the exclusion list from
 * desktop entry files and removes them again. After relaunch it checks what done() left of the
 * clippings and application records.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/capture/CaptureFixture.h"
#include "app/capture/ExcludeAppsController.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;

class ExcludeAppsTest : public CaptureFixture {
  protected:
    ExcludeAppsTest() { launch(); }

    // Writes a minimal desktop entry into the fixture's folder and returns its path. Each file is
    // named after the bundle ID it stands for.
    std::string desktopEntry(const std::string& fileName, const std::string& name) {
        const auto path = folder.file(fileName);
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=run\n";
        return path;
    }
    // Names of the applications the sheet currently lists as excluded, in list order.
    std::vector<std::string> excludedNames(ExcludeAppsController& sheet) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < sheet.excludedApps().count(); ++i) {
            names.push_back(
                std::static_pointer_cast<PasteboardContentsApp>(sheet.excludedApps().objectAt(i))
                    ->name());
        }
        return names;
    }
};

TEST_F(ExcludeAppsTest, DoneDeletesTheClippingsOfNewlyExcludedApplications) {
    copyText("browsed 1", 102);
    copyText("edited", 101);
    copyText("browsed 2", 102);
    settle();
    {
        ExcludeAppsController sheet(*controller);
        // The missing file is skipped, so only the browser is added.
        auto added = sheet.add({desktopEntry("org.example.Browser.desktop", "Web Browser"),
                                folder.file("missing.desktop")});
        ASSERT_EQ(added.size(), 1u);
        EXPECT_THAT(excludedNames(sheet), ElementsAre("Web Browser"));
        // done() deletes "browsed 1" and "browsed 2", and the exclusion also refuses "browsed 3"
        // after the sheet is gone.
        sheet.done();
    }
    copyText("browsed 3", 102);
    settle();
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("edited"));
}

TEST_F(ExcludeAppsTest, RemovingAnExclusionKeepsOnlyApplicationsWithClippings) {
    copyText("edited", 101);
    settle();
    ExcludeAppsController sheet(*controller);
    auto added = sheet.add({desktopEntry("org.example.Editor.desktop", "Text Editor"),
                            desktopEntry("org.example.Unused.desktop", "Unused")});
    ASSERT_EQ(added.size(), 2u);
    // Both exclusions are lifted before done(), so nothing is deleted and neither application
    // stays excluded.
    sheet.remove(added);
    sheet.done();
    EXPECT_TRUE(excludedNames(sheet).empty());
    relaunch();
    EXPECT_THAT(storedTexts(), ElementsAre("edited")) << "a lifted exclusion deletes nothing";
    // The editor's record stays because a clipping refers to it. The unused application's record
    // is deleted.
    EXPECT_NE(PasteboardContentsApp::applicationWithBundleID("org.example.Editor", context()),
              nullptr);
    EXPECT_EQ(PasteboardContentsApp::applicationWithBundleID("org.example.Unused", context()),
              nullptr);
}

}  // namespace
}  // namespace Quillbox::Testing
