/*
 * Checks the main context's notifications. objectsDidChange gathers changes until
 * processPendingChanges runs, either called directly or through a block posted to a scheduler, and
 * reports inserted, updated and deleted objects with the keys changed on each. didSave reports a
 * finished save with permanent IDs, and willSave handlers can still change objects before it. A
 * change to a relationship is reported on the objects at both ends.
 */
#include <gtest/gtest.h>

#include <functional>

#include "NotesStoreTest.h"
#include "store/Key.h"

namespace Quillbox::Test {
namespace {

using Titles = std::vector<std::string>;

// Records every objectsDidChange and didSave report; the scoped connections disconnect when the
// fixture is destroyed.
class NotificationTest : public NotesStoreTest {
  protected:
    void SetUp() override {
        open();
        connections.push_back(context->objectsDidChange().connect(
            [this](const ContextChanges& changes) { didChange.push_back(changes); }));
        connections.push_back(context->didSave().connect(
            [this](const ContextChanges& changes) { didSave.push_back(changes); }));
    }

    std::vector<ContextChanges> didChange;
    std::vector<ContextChanges> didSave;
    std::vector<boost::signals2::scoped_connection> connections;
};

TEST_F(NotificationTest, ChangesAreCoalescedUntilProcessedWithTheKeysChangedInBetween) {
    auto note = addNote(*context, "first");
    // The save itself processes the pending insert and gives one report.
    context->save();
    ASSERT_EQ(didChange.size(), 1u);
    EXPECT_EQ(titles(didChange[0].inserted), Titles{"first"});
    didChange.clear();

    note->setValue("title", "second");
    note->setValue("count", 5);
    note->setValue("count", 5);  // no change
    EXPECT_TRUE(didChange.empty());
    context->processPendingChanges();
    ASSERT_EQ(didChange.size(), 1u);
    ASSERT_EQ(didChange[0].updated.size(), 1u);
    // Both keys changed since the last report arrive in one report, in the order they were first
    // set.
    EXPECT_EQ(didChange[0].keysChanged(*note), (Titles{"title", "count"}));

    note->setValue("pinned", true);
    context->processPendingChanges();
    ASSERT_EQ(didChange.size(), 2u);
    EXPECT_EQ(didChange[1].keysChanged(*note), (Titles{"pinned"}));
    // With nothing pending, processing sends no report.
    context->processPendingChanges();
    EXPECT_EQ(didChange.size(), 2u);
    // changedKeys keeps every key changed since the last save, while each report held only the
    // keys changed since the one before it.
    EXPECT_EQ(note->changedKeys(), (Titles{"title", "count", "pinned"}));
}

TEST_F(NotificationTest, ASchedulerRunsProcessingOncePerTurn) {
    std::vector<std::function<void()>> posted;
    context->setPendingChangesScheduler(
        [&](std::function<void()> block) { posted.push_back(std::move(block)); });
    auto note = addNote(*context, "a");
    note->setValue("count", 2);
    // Two changes before processing post only one block.
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    ASSERT_EQ(didChange.size(), 1u);
    note->setValue("count", 3);
    // Once the block has run, the next change posts a new one.
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(NotificationTest, DidSaveReportsPermanentIDsAndChangedKeysAndWillSaveMayStillChange) {
    auto old = addNote(*context, "old");
    auto gone = addNote(*context, "gone");
    context->save();
    didSave.clear();

    auto folderObject = context->insert("Folder");
    auto fresh = addNote(*context, "fresh");
    old->setValue("body", "edited");
    // Adding old to the folder changes old's own "folder" key through the inverse.
    folderObject->addObject("notes", old);
    context->deleteObject(gone);
    // The handler runs before the save is written; its rating change is still saved and reported.
    auto connection = context->willSave().connect([&](ObjectContext& saving) {
        EXPECT_EQ(saving.insertedObjects().size(), 2u);
        old->setValue("rating", 1.5);
    });
    context->save();

    ASSERT_EQ(didSave.size(), 1u);
    const auto& saved = didSave[0];
    ASSERT_EQ(saved.inserted.size(), 2u);
    for (const auto& object : saved.inserted) {
        EXPECT_FALSE(object->objectID().isTemporary());
    }
    EXPECT_EQ(titles(saved.deleted), Titles{"gone"});
    ASSERT_EQ(saved.updated.size(), 1u);
    EXPECT_EQ(saved.updated[0], old);
    EXPECT_EQ(saved.keysChanged(*old), (Titles{"body", "rating", "folder"}));
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(old->changedKeys().empty());

    // without() drops the given objects from each list and from keysChanged; what is left is the
    // folder insert and the deletion of gone.
    auto rest = saved.without({old.get(), fresh.get()});
    EXPECT_EQ(rest.inserted, ContextChanges::ObjectList{folderObject});
    EXPECT_TRUE(rest.updated.empty());
    EXPECT_EQ(rest.deleted.size(), 1u);
    EXPECT_TRUE(rest.keysChanged(*old).empty());
    // An empty list removes nothing.
    EXPECT_TRUE(saved.without({}).updated.size() == 1 && !saved.isEmpty());
}

TEST_F(NotificationTest, ChangingAToOneReportsTheInverseOnBothOwners) {
    auto work = context->insert("Folder");
    auto home = context->insert("Folder");
    auto note = addNote(*context, "moving");
    work->addObject("notes", note);
    context->save();
    didChange.clear();

    // Moving the note to home takes it out of work, and each of the three objects reports one
    // changed key.
    home->addObject("notes", note);
    context->processPendingChanges();
    ASSERT_EQ(didChange.size(), 1u);
    EXPECT_EQ(didChange[0].keysChanged(*note), Titles{"folder"});
    EXPECT_EQ(didChange[0].keysChanged(*work), Titles{"notes"});
    EXPECT_EQ(didChange[0].keysChanged(*home), Titles{"notes"});
    EXPECT_TRUE(work->objects("notes").empty());
    EXPECT_EQ(home->objects("notes"), StoredObject::ObjectList{note});
}

}  // namespace
}  // namespace Quillbox::Test
