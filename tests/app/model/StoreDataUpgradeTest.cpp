#include <gtest/gtest.h>

#include <mutex>

#include "ClippingStoreFixture.h"
#include "app/model/ContentKinds.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardDBCleanup.h"
#include "app/model/StoreDataUpgrade.h"

namespace Quillbox::Testing {
namespace {

using StoreDataUpgradeTest = ClippingStoreFixture;

TEST_F(StoreDataUpgradeTest, EveryLaunchFillsGapsAndDropsUnusedApplications) {
    auto unused = addText("unused");
    unused->setLastUseDate(std::nullopt);
    auto ranked = addText("ranked", 3);
    ranked->setRankInList(-2);
    auto iconOnly = addText("icon only");
    iconOnly->itemsWrapper()->setKinds(ContentKind::kIcon);
    auto iconFile = addText("icon file");
    iconFile->itemsWrapper()->setKinds(ContentKind::kIcon | ContentKind::kFileURL);

    PasteboardContentsApp::createWithName("Gone", "org.example.Gone", {}, *context);
    PasteboardContentsApp::createWithName("Excluded", "org.example.Excluded", {}, *context)
        ->setBlacklisted(true);
    ranked->setApplication(
        PasteboardContentsApp::createWithName("Used", "org.example.Used", {}, *context));
    reopen();

    upgradeStoreDataInMOC(*context, 7);
    EXPECT_FALSE(context->hasChanges()) << "the upgrade saves what it changed";
    reopen();

    std::map<std::string, std::shared_ptr<PasteboardContents>> byText;
    for (const auto& contents : PasteboardContents::mostRecentlyCreated(true, *context, 10)) {
        byText[*contents->itemsWrapper()->string()] = contents;
    }
    EXPECT_EQ(byText["unused"]->lastUseDate(), byText["unused"]->creationDate());
    EXPECT_EQ(byText["unused"]->rankInList(), 7);
    EXPECT_EQ(byText["ranked"]->rankInList(), -2);
    EXPECT_EQ(byText["icon only"]->itemsWrapper()->kinds(), ContentKind::kText);
    EXPECT_EQ(byText["icon file"]->itemsWrapper()->kinds(),
              ContentKind::kIcon | ContentKind::kFileURL);
    for (const auto& [bundleID, kept] : {std::pair{"org.example.Gone", false},
                                         {"org.example.Excluded", true},
                                         {"org.example.Used", true}}) {
        EXPECT_EQ(PasteboardContentsApp::applicationWithBundleID(bundleID, *context) != nullptr,
                  kept)
            << bundleID;
    }
}

TEST_F(StoreDataUpgradeTest, LinkStringsAreRefreshedOncePerStore) {
    auto link = PasteboardContents::createWithItems(
        {pasteboardItem({{PasteboardType::kString, "https://example.org"},
                         {PasteboardType::kURLName, "Example"}})},
        *context, dateFromSecondsSince1970(1));
    link->itemsWrapper()->setString("stale");
    reopen();

    upgradeStoreDataInMOC(*context, 0);
    auto wrapper = PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0)->itemsWrapper();
    EXPECT_EQ(wrapper->string(), "Example\nhttps://example.org");
    EXPECT_NE(PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kLinkStringsRefreshed,
                                                              *context),
              nullptr);

    wrapper->setString("stale again");
    reopen();
    upgradeStoreDataInMOC(*context, 0);
    EXPECT_EQ(
        PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0)->itemsWrapper()->string(),
        "stale again");
    EXPECT_EQ(countOf(EntityName::kItemsWrapper), 2u) << "one clipping and one marker";
}

class CleanupTest : public ClippingStoreFixture {
  protected:
    // Runs the clean-up to its end and answers what it logged.
    std::vector<std::string> cleanUp() {
        std::vector<std::string> lines;
        std::mutex mutex;
        auto worker = PasteboardDBCleanup::mayCleanUpDBWithCoordinator(
            coordinator, [&](const std::string& line) {
                std::lock_guard lock(mutex);
                lines.push_back(line);
            });
        if (worker) {
            worker->performAndWait([] {});
        }
        return lines;
    }
};

TEST_F(CleanupTest, UnlinkedItemsAreDeletedOnceAndTheStoreIsMarkedClean) {
    addText("kept");
    context->insert(EntityName::kItem);
    auto lost = PasteboardContentsItemsWrapper::createWithItems(
        {pasteboardItem({{"A", "a"}}), pasteboardItem({{"B", "b"}})}, *context);
    context->save();

    EXPECT_EQ(cleanUp(), (std::vector<std::string>{"\tLinked items: 1", "\tUnlinked items: 3",
                                                   "\tDELETED unlinked items: 3"}));
    EXPECT_EQ(countOf(EntityName::kItem), 1u);
    EXPECT_EQ(PasteboardContents::mostRecentlyCreated(true, *context, 1)
                  .at(0)
                  ->itemsWrapper()
                  ->readString(),
              "kept");
    EXPECT_NE(PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kOrphanedItemsRemoved,
                                                              *context),
              nullptr);

    context->insert(EntityName::kItem);
    context->save();
    EXPECT_TRUE(cleanUp().empty());
    EXPECT_EQ(countOf(EntityName::kItem), 2u);
}

TEST_F(CleanupTest, ACleanStoreIsMarkedWithoutDeletingAnything) {
    addText("kept");
    context->save();
    EXPECT_EQ(cleanUp(), (std::vector<std::string>{"\tLinked items: 1", "\tUnlinked items: 0"}));
    EXPECT_EQ(countOf(EntityName::kItem), 1u);
    EXPECT_TRUE(cleanUp().empty());
}

}  // namespace
}  // namespace Quillbox::Testing
