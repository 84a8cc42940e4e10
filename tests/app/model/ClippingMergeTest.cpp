// A clipping deleted by another context's save announces its deletion in this context too, once
// the save is merged, without running the deletion's rules a second time.
#include <gtest/gtest.h>

#include "ClippingStoreFixture.h"
#include "app/model/PasteboardContentsApp.h"

namespace Quillbox::Testing {
namespace {

using ClippingMergeTest = ClippingStoreFixture;

TEST_F(ClippingMergeTest, AClippingDeletedElsewhereIsAnnouncedHere) {
    auto application =
        PasteboardContentsApp::createWithName("Editor", "org.example.Editor", {}, *context);
    addText("gone", 1)->setApplication(application);
    addText("kept", 2);
    reopen();
    auto loaded = PasteboardContents::mostRecentlyCreated(false, *context, 1).at(0);
    auto loadedApplication = loaded->application();
    ASSERT_EQ(loadedApplication->name(), "Editor");
    std::vector<const void*> told;
    auto observer = notifications.addObserver(
        PasteboardContents::kWillBeDeletedNotification, nullptr,
        [&](const Notification& notification) { told.push_back(notification.object); });

    auto other = coordinator->newThreadContext();
    other->deleteObject(other->existingObjectWithID(loaded->objectID()));
    other->save();
    EXPECT_TRUE(told.empty()) << "told only when this context merges";
    context->processPendingChanges();

    EXPECT_EQ(told, std::vector<const void*>{loaded.get()});
    EXPECT_TRUE(loaded->isDeleted());
    // The other context's rules removed the application left without clippings.
    EXPECT_TRUE(loadedApplication->isDeleted());
    EXPECT_EQ(countOf(EntityName::kContents), 1u);
    EXPECT_EQ(countOf(EntityName::kApp), 0u);
    EXPECT_FALSE(context->hasChanges());
}

}  // namespace
}  // namespace Quillbox::Testing
