/*
 * Tests how PasteboardContentsApp records applications. An application is found by bundle
 * identifier or created from a running one, its icon is scaled down when stored, and it can also
 * come from a desktop entry file in an "applications" folder. The last tests check that
 * PasteboardContentsItemsWrapper markers are told apart from clippings. Most tests reopen the
 * store so results come from what was saved.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <fstream>

#include "ClippingStoreFixture.h"
#include "PngTestData.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/RgbaImage.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox::Testing {
namespace {

using ApplicationTest = ClippingStoreFixture;

// An icon small enough to be stored as it is.
const ByteArray& smallIcon() {
    // Built once and shared by all tests; at 16 by 16 it is stored unchanged, so icon comparisons
    // can use equality.
    static const ByteArray icon = solidPng(16, 16);
    return icon;
}

// A running application with the given name and identifier and the small icon.
RunningApplication running(std::string name, std::string bundleIdentifier) {
    return {.localizedName = std::move(name),
            .bundleIdentifier = std::move(bundleIdentifier),
            .icon = smallIcon()};
}

// The second lookup uses the same identifier under a new name, returns the existing record and
// leaves its first name in place.
TEST_F(ApplicationTest, FoundByBundleIdentifierOrCreated) {
    auto editor = PasteboardContentsApp::findOrCreateApplication(
        running("Editor", "org.example.Editor"), *context);
    context->save();
    EXPECT_EQ(PasteboardContentsApp::findOrCreateApplication(
                  running("Renamed Editor", "org.example.Editor"), *context),
              editor);
    EXPECT_EQ(editor->name(), "Editor");
    EXPECT_EQ(editor->icon(), smallIcon());
    EXPECT_EQ(PasteboardContentsApp::applicationNamed("Editor", *context), editor);
    EXPECT_EQ(PasteboardContentsApp::applicationNamed("Nothing", *context), nullptr);
}

// An empty bundle identifier matches nothing, so each such application is created anew and a
// lookup by "" finds none.
TEST_F(ApplicationTest, ApplicationsWithoutIdentifierAreNeverTakenForEachOther) {
    auto first = PasteboardContentsApp::findOrCreateApplication(running("One", ""), *context);
    context->save();
    auto second = PasteboardContentsApp::findOrCreateApplication(running("Two", ""), *context);
    EXPECT_NE(first, second);
    EXPECT_EQ(PasteboardContentsApp::applicationWithBundleID("", *context), nullptr);
    EXPECT_EQ(second->bundleID(), "");
}

// After a reopen, the one new application must be not blacklisted and have no entries.
TEST_F(ApplicationTest, NewApplicationsAreNotExcluded) {
    PasteboardContentsApp::createWithName("Editor", "org.example.Editor", {}, *context);
    reopen();
    EXPECT_EQ(
        context->count({.entityName = EntityName::kApp,
                        .predicate = Key("blacklisted") == false && Key("entries").count() == 0}),
        1u);
}

// The 64 by 32 icon is stored as 20 by 10, keeping its 2:1 proportions, with the colour intact in
// the far corner. Bytes that are no PNG write a message mentioning "icon" to stderr; the
// application is still created, with an empty icon.
TEST_F(ApplicationTest, IconsAreStoredScaledToFit) {
    const RgbaImage::Pixel colour = {10, 120, 230, 255};
    auto large = PasteboardContentsApp::createWithName("Large", "org.example.Large",
                                                       solidPng(64, 32, colour), *context);
    testing::internal::CaptureStderr();
    auto broken =
        PasteboardContentsApp::findOrCreateApplication({.localizedName = "Broken",
                                                        .bundleIdentifier = "org.example.Broken",
                                                        .icon = byteArrayFromString("png")},
                                                       *context);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("icon"));
    reopen();

    const RgbaImage icon = RgbaImage::fromPng(
        PasteboardContentsApp::applicationWithBundleID("org.example.Large", *context)->icon());
    EXPECT_EQ(icon.width(), 20);
    EXPECT_EQ(icon.height(), 10);
    EXPECT_EQ(icon.pixel(19, 9), colour);
    EXPECT_TRUE(PasteboardContentsApp::applicationWithBundleID("org.example.Broken", *context)
                    ->icon()
                    .empty());
}

// Applications the user picks by their desktop entry, kept in an "applications" folder.
class ApplicationFromFileTest : public ClippingStoreFixture {
  protected:
    ApplicationFromFileTest() {
        // Creates the folder and a subfolder so entries can be written at both levels.
        std::filesystem::create_directories(folder.file("applications/sub"));
    }

    // Writes the text in binary, so line breaks stay as given. The temporary stream closes at the
    // end of the statement, so the file is complete before its path is returned.
    std::string entry(const std::string& name, const std::string& text) {
        const std::string path = folder.file("applications/" + name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// Name beats GenericName. Name[de] is used under a de_DE.UTF-8 locale, and GenericName when Name
// is missing or empty. The file's stem is used when the entry has neither. The bundle ID is the
// path below "applications" without ".desktop", with "/" turned into "-", so "sub/generic" gives
// "sub-generic".
TEST_F(ApplicationFromFileTest, NewApplicationsAreNamedByTheEntry) {
    const struct {
        const char* file;
        std::string text;
        std::string locale;
        std::string name;
        std::string bundleID;
    } cases[] = {
        {"org.example.Editor.desktop",
         "[Desktop Entry]\nName=Editor\nName[de]=Bearbeiter\nGenericName=Text Editor\n", "C",
         "Editor", "org.example.Editor"},
        {"org.example.Viewer.desktop", "[Desktop Entry]\nName=Viewer\nName[de]=Betrachter\n",
         "de_DE.UTF-8", "Betrachter", "org.example.Viewer"},
        {"sub/generic.desktop", "[Desktop Entry]\nGenericName=Web Browser\n", "C", "Web Browser",
         "sub-generic"},
        {"empty-name.desktop", "[Desktop Entry]\nName=\nGenericName=Terminal\n", "C", "Terminal",
         "empty-name"},
        {"org.example.Nameless.desktop", "[Desktop Entry]\nExec=nameless\n", "C",
         "org.example.Nameless", "org.example.Nameless"},
    };
    for (const auto& test : cases) {
        auto application = PasteboardContentsApp::findOrCreateApplicationAtURL(
            entry(test.file, test.text), *context, smallIcon(), test.locale);
        ASSERT_NE(application, nullptr) << test.file;
        EXPECT_EQ(application->name(), test.name) << test.file;
        EXPECT_EQ(application->bundleID(), test.bundleID) << test.file;
        EXPECT_EQ(application->icon(), smallIcon()) << test.file;
        EXPECT_FALSE(application->blacklisted()) << test.file;
    }
    reopen();
    // The five entries must have made five distinct saved applications.
    EXPECT_EQ(countOf(EntityName::kApp), std::size(cases));
}

// An application already stored under the entry's identifier is returned as it is; the entry's
// name and the new 8 by 8 icon are ignored and nothing is added.
TEST_F(ApplicationFromFileTest, AStoredApplicationIsFoundByItsBundleIdentifier) {
    PasteboardContentsApp::findOrCreateApplication(
        {.localizedName = "Editor", .bundleIdentifier = "org.example.Editor", .icon = smallIcon()},
        *context);
    reopen();

    auto found = PasteboardContentsApp::findOrCreateApplicationAtURL(
        entry("org.example.Editor.desktop", "[Desktop Entry]\nName=Another Name\n"), *context,
        solidPng(8, 8), "C");
    EXPECT_EQ(found,
              PasteboardContentsApp::applicationWithBundleID("org.example.Editor", *context));
    EXPECT_EQ(found->name(), "Editor");
    EXPECT_EQ(found->icon(), smallIcon());
    EXPECT_EQ(countOf(EntityName::kApp), 1u);
}

// Both a file without a desktop entry and a missing file must throw an error that names the path,
// and neither may leave an application behind.
TEST_F(ApplicationFromFileTest, AFileThatIsNoDesktopEntryIsAnErrorAndCreatesNothing) {
    const std::string notAnEntry = entry("notes.desktop", "just some notes\n");
    for (const std::string& path : {notAnEntry, folder.file("applications/missing.desktop")}) {
        try {
            PasteboardContentsApp::findOrCreateApplicationAtURL(path, *context, {}, "C");
            ADD_FAILURE() << path << " made an application";
        } catch (const Tern::Error& error) {
            EXPECT_THAT(error.message(), testing::HasSubstr(path));
        }
    }
    EXPECT_EQ(countOf(EntityName::kApp), 0u);
}

using MarkerTest = ClippingStoreFixture;

// A wrapper with a marker checksum, kinds 0 and no string is found by that checksum, has no
// clipping and is never listed among clippings. A different marker checksum finds nothing.
TEST_F(MarkerTest, MarkersAreFoundByChecksumAndNeverAsClippings) {
    addText("a clipping");
    PasteboardContentsItemsWrapper::createWithCRC64(MarkerCRC64::kLinkStringsRefreshed, 0,
                                                    std::nullopt, *context);
    reopen();

    auto marker = PasteboardContentsItemsWrapper::markerWithCRC64(
        MarkerCRC64::kLinkStringsRefreshed, *context);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->contents(), nullptr);
    EXPECT_EQ(marker->kinds(), 0u);
    EXPECT_EQ(PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kOrphanedItemsRemoved,
                                                              *context),
              nullptr);
    EXPECT_EQ(PasteboardContents::mostRecentlyCreated(true, *context, 10).size(), 1u);
}

// Setting a marker checksum on a real clipping's wrapper must not make markerWithCRC64 return it.
TEST_F(MarkerTest, AClippingWithAMarkersChecksumIsNotAMarker) {
    addText("content")->itemsWrapper()->setCRC64(MarkerCRC64::kOrphanedItemsRemoved);
    context->save();
    EXPECT_EQ(PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kOrphanedItemsRemoved,
                                                              *context),
              nullptr);
}

}  // namespace
}  // namespace Quillbox::Testing
