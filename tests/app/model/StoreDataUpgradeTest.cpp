/*
 * Tests the launch-time store upgrade and the background clean-up of unlinked items on a
 * ClippingStoreFixture store. Each test seeds rows and reopens, so the work runs on what was
 * saved. It then runs upgradeStoreDataInMOC or the clean-up and reopens again before checking, so
 * results are read back from the file. One-time steps leave a marker row, found through
 * markerWithCRC64; the tests undo a step's effect by hand and run again to show that the marker
 * stops a repeat. Raw SQLite connections reach below the model to drop indexes, rewrite the model
 * version, read query plans and hold the write lock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "ClippingStoreFixture.h"
#include "app/model/ContentKinds.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardDBCleanup.h"
#include "app/model/StoreDataUpgrade.h"
#include "store/Key.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox::Testing {
namespace {

using StoreDataUpgradeTest = ClippingStoreFixture;

TEST_F(StoreDataUpgradeTest, EveryLaunchFillsGapsAndDropsUnusedApplications) {
    auto unused = addText("unused");
    // A missing last-use date is a gap the upgrade fills, with the creation date.
    unused->setLastUseDate(std::nullopt);
    auto ranked = addText("ranked", 3);
    // An existing rank, even a negative one, must survive the default rank given to clippings that
    // have none.
    ranked->setRankInList(-2);
    auto iconOnly = addText("icon only");
    // A clipping marked only as an icon has its kinds recomputed to text. The icon plus file URL
    // combination below must be left alone.
    iconOnly->itemsWrapper()->setKinds(ContentKind::kIcon);
    auto iconFile = addText("icon file");
    iconFile->itemsWrapper()->setKinds(ContentKind::kIcon | ContentKind::kFileURL);

    // Three application records: one with no clippings, one blacklisted, and one used by a
    // clipping. Only the first may be dropped.
    PasteboardContentsApp::createWithName("Gone", "org.example.Gone", {}, *context);
    PasteboardContentsApp::createWithName("Excluded", "org.example.Excluded", {}, *context)
        ->setBlacklisted(true);
    ranked->setApplication(
        PasteboardContentsApp::createWithName("Used", "org.example.Used", {}, *context));
    reopen();

    // The second argument is the rank given to clippings without one, which the checks below
    // expect as 7.
    upgradeStoreDataInMOC(*context, 7);
    EXPECT_FALSE(context->hasChanges()) << "the upgrade saves what it changed";
    reopen();

    std::map<std::string, std::shared_ptr<PasteboardContents>> byText;
    // Clippings are keyed by their text, so each one can be checked by name.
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

    // The link's stored text must be rebuilt from its URL name and URL, joined by a newline.
    upgradeStoreDataInMOC(*context, 0);
    auto wrapper = PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0)->itemsWrapper();
    EXPECT_EQ(wrapper->string(), "Example\nhttps://example.org");
    EXPECT_NE(PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kLinkStringsRefreshed,
                                                              *context),
              nullptr);

    // Making the text stale again and rerunning shows that the marker keeps the refresh from
    // running a second time.
    wrapper->setString("stale again");
    reopen();
    upgradeStoreDataInMOC(*context, 0);
    EXPECT_EQ(
        PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0)->itemsWrapper()->string(),
        "stale again");
    EXPECT_EQ(countOf(EntityName::kItemsWrapper), 3u) << "one clipping and two markers";
}

TEST_F(StoreDataUpgradeTest, IconKindsAreRecomputedOncePerStore) {
    addText("icon only")->itemsWrapper()->setKinds(ContentKind::kIcon);
    reopen();
    upgradeStoreDataInMOC(*context, 0);
    auto wrapper = PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0)->itemsWrapper();
    EXPECT_EQ(wrapper->kinds(), ContentKind::kText);

    // The icon kind is set back by hand, and the rerun must leave it, because the marker records
    // that the recomputation was done.
    wrapper->setKinds(ContentKind::kIcon);
    reopen();
    upgradeStoreDataInMOC(*context, 0);
    // Reopening before the read means the check sees the saved value, not an object still held in
    // memory.
    reopen();
    EXPECT_EQ(
        PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0)->itemsWrapper()->kinds(),
        ContentKind::kIcon);
    EXPECT_NE(PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kIconKindsRecomputed,
                                                              *context),
              nullptr);
}

// More rows than one batch: every one of them is reached, and each only once.
TEST_F(StoreDataUpgradeTest, UpgradesReachEveryRowAcrossBatches) {
    constexpr int kClippings = 2345;
    for (int i = 0; i < kClippings; ++i) {
        auto contents = PasteboardContents::createInMOC(*context);
        contents->setCreationDate(dateFromSecondsSince1970(i));
        // Every third clipping gets rank -i. For i = 0 that is rank 0, and the check below expects
        // it kept, so a rank of 0 counts as present, not missing.
        if (i % 3 == 0) {
            contents->setRankInList(-i);
        }
    }
    reopen();
    upgradeStoreDataInMOC(*context, 9);
    reopen();

    // No row may be left with either gap, whichever batch it fell in.
    EXPECT_EQ(context->count(
                  {.entityName = EntityName::kContents,
                   .predicate = Key("lastUseDate") == nullptr || Key("rankInList") == nullptr}),
              0u);
    int ranked = 0;
    for (const auto& contents :
         PasteboardContents::mostRecentlyCreated(false, *context, kClippings)) {
        EXPECT_EQ(contents->lastUseDate(), contents->creationDate());
        const auto seconds = static_cast<int>(secondsSince1970(*contents->creationDate()));
        // For example, the clipping created at second 3 keeps rank -3, and the one at second 4
        // gets the default 9.
        EXPECT_EQ(contents->rankInList(), seconds % 3 == 0 ? -seconds : 9);
        ++ranked;
    }
    // Counts the rows listed, which must be all 2345 clippings.
    EXPECT_EQ(ranked, kClippings);
}

// A store of the first model version gains the indexes that the launch's probes rely on.
TEST_F(StoreDataUpgradeTest, AFirstVersionStoreGainsIndexesForTheLaunchProbes) {
    addText("old")->setLastUseDate(std::nullopt);
    // The save and the two resets close the store, so the raw connections below change the file
    // with nothing cached above them.
    context->save();
    context.reset();
    coordinator.reset();
    const std::string path = folder.file("Quillbox.storedata");
    // Whether each probe of an ordinary launch finds its rows through an index, not a scan.
    auto probesUseIndexes = [&] {
        auto database = Tern::SQLite::open(path);
        bool indexed = true;
        for (std::string key : {"lastUseDate", "rankInList"}) {
            std::string plan;
            database
                ->prepare("EXPLAIN QUERY PLAN SELECT \"_id\" FROM \"PasteboardContents\" WHERE \"" +
                          key + "\" IS NULL")
                ->execute([&](const Tern::SQLiteRow& row, bool&) { plan += *row.text(3); });
            indexed = indexed && plan.find("INDEX") != std::string::npos;
        }
        return indexed;
    };
    {
        auto database = Tern::SQLite::open(path);
        std::vector<std::string> indexes;
        database
            ->prepare(
                "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                "(name LIKE '%lastUseDate%' OR name LIKE '%rankInList%')")
            ->execute(
                [&](const Tern::SQLiteRow& row, bool&) { indexes.emplace_back(*row.text(0)); });
        // Dropping each index on either column and setting the stored model version to 1 makes the
        // file look like a first-version store.
        for (const auto& index : indexes) {
            database->exec("DROP INDEX \"" + index + "\"");
        }
        database->exec("UPDATE \"_metadata\" SET \"value\" = 1 WHERE \"key\" = 'modelVersion'");
    }
    // Confirms the setup really removed the indexes, so the later pass shows that the upgrade
    // added them.
    ASSERT_FALSE(probesUseIndexes());

    open();
    // The upgrade must both create the indexes and fill the old clipping's missing last-use date.
    upgradeStoreDataInMOC(*context, 0);
    reopen();
    EXPECT_TRUE(probesUseIndexes());
    auto contents = PasteboardContents::mostRecentlyCreated(true, *context, 1).at(0);
    EXPECT_EQ(contents->lastUseDate(), contents->creationDate());
}

class CleanupTest : public ClippingStoreFixture {
  protected:
    // Runs the clean-up to its end and answers what it logged.
    std::vector<std::string> cleanUp() {
        std::vector<std::string> lines;
        // A mutex guards the log lines, because the callback may be called from the worker's
        // thread while this thread waits.
        std::mutex mutex;
        auto worker = PasteboardDBCleanup::mayCleanUpDBWithCoordinator(
            coordinator, [&](const std::string& line) {
                std::lock_guard lock(mutex);
                lines.push_back(line);
            });
        // With no worker, no clean-up was started and the list stays empty.
        if (worker) {
            worker->performAndWait([] {});
        }
        return lines;
    }
};

TEST_F(CleanupTest, UnlinkedItemsAreDeletedOnceAndTheStoreIsMarkedClean) {
    addText("kept");
    // This bare item and the wrapper's two items, which no clipping links to, make three unlinked
    // items; the item behind addText is the one linked item.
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

    // A new unlinked item after the marker is ignored: the second run logs nothing, and the item
    // count rises to 2.
    context->insert(EntityName::kItem);
    context->save();
    EXPECT_TRUE(cleanUp().empty());
    EXPECT_EQ(countOf(EntityName::kItem), 2u);
}

// More items than one batch, linked and unlinked ones interleaved.
TEST_F(CleanupTest, UnlinkedItemsAreFoundAcrossBatches) {
    constexpr int kRounds = 700;
    for (int i = 0; i < kRounds; ++i) {
        // Each round adds one linked item and one bare item, and even rounds add a wrapper item
        // too: 700 linked, and 700 + 350 = 1050 unlinked.
        addText("kept " + std::to_string(i), i);
        context->insert(EntityName::kItem);
        if (i % 2 == 0) {
            PasteboardContentsItemsWrapper::createWithItems({pasteboardItem({{"A", "a"}})},
                                                            *context);
        }
    }
    reopen();

    EXPECT_EQ(cleanUp(), (std::vector<std::string>{"\tLinked items: 700", "\tUnlinked items: 1050",
                                                   "\tDELETED unlinked items: 1050"}));
    reopen();
    EXPECT_EQ(countOf(EntityName::kItem), 700u);
    EXPECT_EQ(countOf(EntityName::kContents), 700u);
}

// Another connection holds the write lock far longer than a save waits for it (as a long trim of
// the history does): the clean-up still gets its deletions and its marker saved once the lock is
// free.
TEST_F(CleanupTest, ALongLockElsewhereDelaysTheCleanUpWithoutLosingIt) {
    addText("kept");
    context->insert(EntityName::kItem);
    reopen();
    // A 10 ms busy timeout makes the clean-up's saves give up on the lock quickly instead of
    // waiting it out.
    open({.busyTimeout = std::chrono::milliseconds(10)});

    auto blocker = Tern::SQLite::open(folder.file("Quillbox.storedata"));
    // BEGIN IMMEDIATE takes SQLite's write lock at once and holds it until COMMIT.
    blocker->exec("BEGIN IMMEDIATE");
    auto worker = PasteboardDBCleanup::mayCleanUpDBWithCoordinator(coordinator, [](auto&) {});
    // Long enough for many saves to fail on the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    blocker->exec("COMMIT");
    // Waits for the worker only after the lock is free. The checks below show that the deletion
    // and the marker were saved after all.
    worker->performAndWait([] {});

    reopen();
    EXPECT_EQ(countOf(EntityName::kItem), 1u);
    EXPECT_NE(PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kOrphanedItemsRemoved,
                                                              *context),
              nullptr);
}

TEST_F(CleanupTest, ACleanStoreIsMarkedWithoutDeletingAnything) {
    addText("kept");
    context->save();
    // With nothing unlinked, only the two counts are logged, with no DELETED line.
    EXPECT_EQ(cleanUp(), (std::vector<std::string>{"\tLinked items: 1", "\tUnlinked items: 0"}));
    EXPECT_EQ(countOf(EntityName::kItem), 1u);
    // The marker is written even when nothing was deleted, so a second run logs nothing.
    EXPECT_TRUE(cleanUp().empty());
}

}  // namespace
}  // namespace Quillbox::Testing
