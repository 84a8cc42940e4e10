#include <gtest/gtest.h>

#include "ClippingStoreFixture.h"
#include "app/model/PasteboardContentsApp.h"
#include "store/Key.h"

namespace Quillbox::Testing {
namespace {

using ApplicationTest = ClippingStoreFixture;

RunningApplication running(std::string name, std::string bundleIdentifier) {
    return {.localizedName = std::move(name),
            .bundleIdentifier = std::move(bundleIdentifier),
            .icon = byteArrayFromString("png")};
}

TEST_F(ApplicationTest, FoundByBundleIdentifierOrCreated) {
    auto editor = PasteboardContentsApp::findOrCreateApplication(
        running("Editor", "org.example.Editor"), *context);
    context->save();
    EXPECT_EQ(PasteboardContentsApp::findOrCreateApplication(
                  running("Renamed Editor", "org.example.Editor"), *context),
              editor);
    EXPECT_EQ(editor->name(), "Editor");
    EXPECT_EQ(editor->icon(), byteArrayFromString("png"));
    EXPECT_EQ(PasteboardContentsApp::applicationNamed("Editor", *context), editor);
    EXPECT_EQ(PasteboardContentsApp::applicationNamed("Nothing", *context), nullptr);
}

TEST_F(ApplicationTest, ApplicationsWithoutIdentifierAreNeverTakenForEachOther) {
    auto first = PasteboardContentsApp::findOrCreateApplication(running("One", ""), *context);
    context->save();
    auto second = PasteboardContentsApp::findOrCreateApplication(running("Two", ""), *context);
    EXPECT_NE(first, second);
    EXPECT_EQ(PasteboardContentsApp::applicationWithBundleID("", *context), nullptr);
    EXPECT_EQ(second->bundleID(), "");
}

TEST_F(ApplicationTest, NewApplicationsAreNotExcluded) {
    PasteboardContentsApp::createWithName("Editor", "org.example.Editor", {}, *context);
    reopen();
    EXPECT_EQ(
        context->count({.entityName = EntityName::kApp,
                        .predicate = Key("blacklisted") == false && Key("entries").count() == 0}),
        1u);
}

using MarkerTest = ClippingStoreFixture;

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

TEST_F(MarkerTest, AClippingWithAMarkersChecksumIsNotAMarker) {
    addText("content")->itemsWrapper()->setCRC64(MarkerCRC64::kOrphanedItemsRemoved);
    context->save();
    EXPECT_EQ(PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kOrphanedItemsRemoved,
                                                              *context),
              nullptr);
}

}  // namespace
}  // namespace Quillbox::Testing
