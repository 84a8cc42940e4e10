/*
 * Checks that a background context opened on a file-backed store runs its blocks on a worker
 * thread, reads only what the main context has saved, and returns object IDs that the main context
 * can resolve. Each test opens its own coordinator on a file in a temporary folder. The in-memory
 * case checks that asking for a background context throws, while a main context on the same store
 * still saves and counts.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TestModel.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox::Test {
namespace {

using Titles = std::vector<std::string>;

TEST(BackgroundContextTest, SeesWhatTheMainContextSavedAndHandsBackIDs) {
    TemporaryFolder folder;
    auto coordinator = StoreCoordinator::open(testModel(), folder.file("Notes.storedata"));
    auto main = coordinator->makeMainContext();
    auto note = addNote(*main, "shared", 1);
    addNote(*main, "unsaved", 2);
    main->save();
    ObjectID id = note->objectID();
    // This note is inserted after the save, so the background fetch must not see it. Only "shared"
    // and "unsaved" reached the store.
    addNote(*main, "still unsaved", 3);

    auto background = coordinator->newBackgroundContext();
    std::thread::id workerThread;
    Titles seen;
    ObjectID made;
    background->performAndWait([&] {
        workerThread = std::this_thread::get_id();
        seen = titles(
            background->fetch({.entityName = "Note", .sortDescriptors = {{.keyPath = "created"}}}));
        auto same = background->existingObjectWithID(id);
        EXPECT_NE(same, nullptr);
        // The background context hands out its own object for the ID, not the main context's
        // instance.
        EXPECT_NE(same, note);
        same->setValue("body", "from the background");
        made = addNote(*background, "made in the background", 9)->objectID();
        background->save();
        // `made` is read back from a fetch after the save, so the ID resolved on the main context
        // is the one held by the saved row.
        made = background
                   ->fetch({.entityName = "Note",
                            .predicate = Key("title") == "made in the background"})
                   .at(0)
                   ->objectID();
    });
    // `performAndWait` ran the block on another thread but returned only when the block had
    // finished, so `seen` and `made` are already set here.
    EXPECT_NE(workerThread, std::this_thread::get_id());
    EXPECT_EQ(seen, (Titles{"shared", "unsaved"}));

    auto madeHere = main->existingObjectWithID(made);
    ASSERT_NE(madeHere, nullptr);
    EXPECT_EQ(madeHere->value("title").asString(), "made in the background");
    // A refresh with merge rereads the saved row, which picks up the body written in the
    // background.
    main->refresh(note, true);
    EXPECT_EQ(note->value("body").asString(), "from the background");
}

TEST(BackgroundContextTest, PerformRunsBlocksInOrderOnTheWorker) {
    TemporaryFolder folder;
    auto coordinator = StoreCoordinator::open(testModel(), folder.file("Notes.storedata"));
    auto background = coordinator->newBackgroundContext();
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        // `i` is captured by value so each block pushes its own number; `order` is shared by
        // reference.
        background->perform([&, i] { order.push_back(i); });
    }
    // Waiting on an empty block means the five queued blocks have run, in queue order, before
    // `order` is read.
    background->performAndWait([] {});
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(BackgroundContextTest, AnInMemoryStoreHasNone) {
    auto coordinator = StoreCoordinator::open(testModel(), ":memory:");
    try {
        coordinator->newBackgroundContext();
        // Reached only if `newBackgroundContext` did not throw.
        ADD_FAILURE();
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.message(), "An in-memory store has no background contexts");
    }
    auto scratch = coordinator->makeMainContext();
    addNote(*scratch, "scratch");
    scratch->save();
    EXPECT_EQ(scratch->count({.entityName = "Note"}), 1u);
}

}  // namespace
}  // namespace Quillbox::Test
