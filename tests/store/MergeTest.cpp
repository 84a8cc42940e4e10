// Saves of one context reach the other contexts of the coordinator: each merges them on its own
// thread, keeps its own unsaved changes, and reports what changed.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "NotesStoreTest.h"
#include "store/Key.h"

namespace Quillbox::Test {
namespace {

// Each test starts with four saved notes and a main context that has loaded none of them, and
// every objectsDidChange report of that context is kept in reports.
class MergeTest : public NotesStoreTest {
  protected:
    void SetUp() override {
        open();
        for (const char* title : {"kept", "edited", "deleted", "unloaded"}) {
            addNote(*context, title);
        }
        context->save();
        // reopen replaces context, so the connection below is made on the new context and reports
        // holds only what each test itself causes.
        reopen();
        context->objectsDidChange().connect(
            [this](const ContextChanges& changes) { reports.push_back(changes); });
    }

    // Returns the first note with that title in the given context, or nullptr when it has none.
    std::shared_ptr<StoredObject> note(ObjectContext& in, const std::string& title) {
        auto found = in.fetch({.entityName = "Note", .predicate = Key("title") == title});
        return found.empty() ? nullptr : found[0];
    }

    std::vector<ContextChanges> reports;
};

TEST_F(MergeTest, AnotherContextsSaveIsMergedAndReported) {
    auto edited = note(*context, "edited");
    auto deleted = note(*context, "deleted");
    // Only the ID is kept: the object goes.
    ObjectID unloadedID = note(*context, "unloaded")->objectID();

    // A second context of the same coordinator; its save is what context has to merge.
    auto other = coordinator->newThreadContext();
    note(*other, "edited")->setValue("count", 7);
    note(*other, "unloaded")->setValue("count", 8);
    other->deleteObject(note(*other, "deleted"));
    auto inserted = addNote(*other, "new");
    other->save();

    EXPECT_EQ(edited->value("count").asInt64(), 0) << "merged only on the context's own turn";
    // The merge of other's save happens here; the check above shows that none of it is applied
    // before this call.
    context->processPendingChanges();

    EXPECT_EQ(edited->value("count").asInt64(), 7);
    EXPECT_TRUE(deleted->isDeleted());
    EXPECT_EQ(deleted->context(), nullptr);
    // The merged deletion detaches the object from context and leaves it marked deleted; the Note
    // subclass counts this as one removal.
    auto* typed = dynamic_cast<Note*>(deleted.get());
    EXPECT_EQ(typed->removals, 1);
    EXPECT_EQ(typed->deletions, 0) << "delete rules ran in the other context";
    EXPECT_EQ(context->existingObjectWithID(deleted->objectID()), nullptr);

    ASSERT_EQ(reports.size(), 1u);
    const auto& report = reports[0];
    ASSERT_EQ(report.updated.size(), 1u);
    EXPECT_EQ(report.updated[0], edited);
    EXPECT_EQ(report.keysChanged(*edited), std::vector<std::string>{"count"});
    EXPECT_EQ(report.deleted, ContextChanges::ObjectList{deleted});
    // The unloaded note has no object in context, so its update arrives only as an ID; the new
    // note likewise arrives only in insertedIDs.
    EXPECT_EQ(report.updatedIDs, std::vector<ObjectID>{unloadedID});
    EXPECT_EQ(report.insertedIDs, std::vector<ObjectID>{inserted->objectID()});
    // Sorting by title fixes the order: "deleted" is gone and "new" has arrived.
    EXPECT_EQ(
        titles(context->fetch({.entityName = "Note", .sortDescriptors = {{.keyPath = "title"}}})),
        (std::vector<std::string>{"edited", "kept", "new", "unloaded"}));
}

TEST_F(MergeTest, UnsavedChangesSurviveAMergeAndAreSavedOverIt) {
    auto edited = note(*context, "edited");
    edited->setValue("title", "mine");

    auto other = coordinator->newThreadContext();
    auto theirs = note(*other, "edited");
    theirs->setValue("count", 5);
    other->save();
    // The merge brings in count 5 while the local title change stays unsaved.
    context->processPendingChanges();

    EXPECT_EQ(edited->value("title").asString(), "mine");
    EXPECT_TRUE(edited->hasChanges());
    context->save();
    reopen();
    // Finding the note under the local title, with the merged count 5, shows that the save kept
    // both changes.
    auto saved = note(*context, "mine");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->value("count").asInt64(), 5);
}

TEST_F(MergeTest, ABackgroundSaveIsMergedThroughTheScheduler) {
    std::vector<std::function<void()>> posted;
    // Posted blocks are stored rather than run, so the test decides when the merge takes place.
    context->setPendingChangesScheduler(
        [&](std::function<void()> block) { posted.push_back(std::move(block)); });
    auto edited = note(*context, "edited");
    auto background = coordinator->newBackgroundContext();
    // The save runs on the background context's worker; it posts exactly one block to context's
    // scheduler and does not touch edited directly.
    background->performAndWait([&] {
        background->existingObjectWithID(edited->objectID())->setValue("count", 9);
        background->save();
    });
    EXPECT_EQ(edited->value("count").asInt64(), 0);
    ASSERT_EQ(posted.size(), 1u);
    // Running the posted block merges the save and sends one report.
    posted[0]();
    EXPECT_EQ(edited->value("count").asInt64(), 9);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].updated, ContextChanges::ObjectList{edited});
}

TEST_F(MergeTest, BackgroundContextsReuseTheirWorkerThreads) {
    std::thread::id first;
    {
        // This context is destroyed at the end of the block, so the next one can take its worker
        // thread.
        auto background = coordinator->newBackgroundContext();
        background->performAndWait([&] { first = std::this_thread::get_id(); });
    }
    auto background = coordinator->newBackgroundContext();
    std::thread::id second;
    background->performAndWait([&] {
        second = std::this_thread::get_id();
        // All four notes saved in SetUp are visible from the reused worker.
        EXPECT_EQ(background->count({.entityName = "Note"}), 4u);
    });
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace Quillbox::Test
