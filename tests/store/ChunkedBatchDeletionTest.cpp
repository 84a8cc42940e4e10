// A long batch deletion commits in chunks: each chunk is a whole deletion with its rules, so a
// crash between two leaves a consistent store, and every chunk is reported as it commits.
#include <gtest/gtest.h>

#include "TestModel.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox::Test {
namespace {

// Thrown from the between-chunks hook to stop a deletion midway.
struct Crash {};

class ChunkedBatchDeletionTest : public ::testing::Test {
  protected:
    // Seven notes (counts 0 to 6), each with an attachment that goes with it; three more in a
    // folder.
    void SetUp() override {
        open();
        auto folder = context->insert("Folder");
        for (int count = 0; count < 10; ++count) {
            auto note = addNote(*context, "note " + std::to_string(count), count);
            auto attachment = context->insert("Attachment");
            attachment->setValue("data", byteArrayFromString("data"));
            note->setObject("attachment", attachment);
            if (count >= 7) {
                folder->addObject("notes", note);
            }
        }
        context->save();
    }

    // Each call closes the current store and reopens it with two-row chunks, no pause and the
    // given hook. Calling it with no argument removes the hook.
    void open(std::function<void()> betweenChunks = {}) {
        context.reset();
        coordinator.reset();
        StoreOptions options;
        options.batchDeletionChunkRows = 2;
        options.batchDeletionPause = std::chrono::milliseconds(0);
        options.betweenBatchDeletionChunks = std::move(betweenChunks);
        coordinator = StoreCoordinator::open(testModel(), folder.file("Notes.storedata"), options);
        context = coordinator->makeMainContext();
    }

    std::size_t count(const std::string& entity, Predicate predicate = {}) {
        return context->count({.entityName = entity, .predicate = std::move(predicate)});
    }

    // Matches the seven notes without a folder, counts 0 to 6, in count order.
    const FetchRequest unfiled{.entityName = "Note",
                               .predicate = Key("folder") == nullptr,
                               .sortDescriptors = {{.keyPath = "count"}}};
    TemporaryFolder folder;
    std::shared_ptr<StoreCoordinator> coordinator;
    std::shared_ptr<ObjectContext> context;
};

TEST_F(ChunkedBatchDeletionTest, ACrashBetweenChunksLeavesEveryChunkWhole) {
    int chunks = 0;
    open([&] {
        // The hook runs after each chunk except the last. Throwing on its second call leaves two
        // chunks committed: notes 0 to 3 plus their four attachments, which is 8 reported.
        if (++chunks == 2) {
            throw Crash{};
        }
    });
    std::size_t reported = 0;
    auto connection = context->objectsDidChange().connect([&](const ContextChanges& changes) {
        reported += changes.deleted.size() + changes.deletedIDs.size();
    });
    EXPECT_THROW(context->deleteObjects(unfiled), Crash);
    EXPECT_EQ(reported, 8u) << "two chunks of two notes and their attachments";

    open();
    EXPECT_EQ(titles(context->fetch(unfiled)),
              (std::vector<std::string>{"note 4", "note 5", "note 6"}));
    // 10 attachments minus the 4 deleted.
    EXPECT_EQ(count("Attachment"), 6u) << "the deleted notes' attachments went with them";
    EXPECT_EQ(context->storedAbsentCount("Note", "folder"), 3);

    chunks = 0;
    open([&] { ++chunks; });
    // Three rows at two per chunk make two chunks, so the hook runs once.
    EXPECT_EQ(context->deleteObjects(unfiled), 3u);
    EXPECT_EQ(chunks, 1) << "a pause between two chunks only";
    open();
    EXPECT_EQ(count("Note"), 3u);
    // What remains are the three foldered notes, each with its attachment.
    EXPECT_EQ(count("Attachment"), 3u);
    EXPECT_EQ(context->storedAbsentCount("Note", "folder"), 0);
}

}  // namespace
}  // namespace Quillbox::Test
