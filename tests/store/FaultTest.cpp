/*
 * Tests how stored objects turn into faults and back. A refresh unloads a saved object unless it
 * has unsaved changes, and attachment data loads only on first read. A refresh with merge picks up
 * another context's save, and a fault whose row is gone finds that out on first access.
 * `FaultScope` re-faults what it loaded only if its object was a fault when the scope began.
 * `SetUp` saves one note with one attachment of size 3.
 */
#include <gtest/gtest.h>

#include "NotesStoreTest.h"
#include "store/FaultScope.h"
#include "store/Key.h"

namespace Quillbox::Test {
namespace {

class FaultTest : public NotesStoreTest {
  protected:
    void SetUp() override {
        open();
        auto attachment = context->insert("Attachment");
        attachment->setValue("size", 3);
        attachment->setValue("data", byteArrayFromString("big"));
        auto note = addNote(*context, "with data");
        note->setObject("attachment", attachment);
        context->save();
        attachmentID = attachment->objectID();
    }

    std::shared_ptr<StoredObject> freshAttachment() {
        return context->fetch({.entityName = "Attachment"}).at(0);
    }

    ObjectID attachmentID;
};

TEST_F(FaultTest, LazyDataLoadsOnFirstAccessAndUnloadsOnRefresh) {
    auto attachment = freshAttachment();
    // The attribute object lets `isLoaded` be asked about the data alone.
    const auto& data = *attachment->entity().attribute("data");
    context->refresh(attachment);
    EXPECT_TRUE(attachment->isFault());

    attachment = freshAttachment();
    EXPECT_FALSE(attachment->isFault());
    // A fetched attachment is loaded, but its data is read only when `value` asks for it.
    EXPECT_FALSE(attachment->isLoaded(data));
    EXPECT_EQ(attachment->value(data).asBinary(), byteArrayFromString("big"));
    EXPECT_TRUE(attachment->isLoaded(data));

    context->refresh(attachment);
    EXPECT_TRUE(attachment->isFault());
    EXPECT_FALSE(attachment->isLoaded(data));
    // After the refresh, both `size` and `data` load again from the store.
    EXPECT_EQ(attachment->value("size").asInt64(), 3);
    EXPECT_EQ(attachment->value(data).asBinary(), byteArrayFromString("big"));
}

TEST_F(FaultTest, AnObjectWithUnsavedChangesIsNeverUnloaded) {
    auto attachment = freshAttachment();
    attachment->setValue("data", byteArrayFromString("bigger"));
    // The unsaved data change keeps the attachment loaded through the refresh.
    context->refresh(attachment);
    EXPECT_FALSE(attachment->isFault());
    EXPECT_EQ(attachment->value("data").asBinary(), byteArrayFromString("bigger"));

    auto note = context->fetch({.entityName = "Note"}).at(0);
    auto* typed = dynamic_cast<Note*>(note.get());
    ASSERT_NE(typed, nullptr);
    typed->cache = "rendered";
    // The note has no unsaved change, so a refresh without merge faults it. The Note counts one
    // fault and its `cache` is emptied.
    context->refresh(note, false);
    EXPECT_TRUE(note->isFault());
    EXPECT_EQ(typed->faults, 1);
    EXPECT_EQ(typed->cache, "");

    // Once saved, the attachment has no changes and the refresh unloads it; the saved bytes then
    // come back.
    context->save();
    context->refresh(attachment);
    EXPECT_TRUE(attachment->isFault());
    EXPECT_EQ(attachment->value("data").asBinary(), byteArrayFromString("bigger"));
}

TEST_F(FaultTest, RefreshWithMergeReadsWhatAnotherContextSaved) {
    auto attachment = freshAttachment();
    auto background = coordinator->newBackgroundContext();
    background->performAndWait([&] {
        background->existingObjectWithID(attachmentID)->setValue("size", 42);
        background->save();
    });
    // The value loaded earlier stays until the attachment is refreshed.
    EXPECT_EQ(attachment->value("size").asInt64(), 3);
    context->refresh(attachment, true);
    EXPECT_EQ(attachment->value("size").asInt64(), 42);
}

TEST_F(FaultTest, AFaultWhoseRowAnotherContextDeletedReportsItselfDeleted) {
    auto note = context->fetch({.entityName = "Note"}).at(0);
    ObjectID id = note->objectID();
    context->refresh(note);
    auto background = coordinator->newBackgroundContext();
    background->performAndWait([&] {
        background->deleteObject(background->existingObjectWithID(id));
        background->save();
    });
    // The fault does not know yet. The first read finds the row gone, returns count 0 and a nil
    // title, and marks the note deleted.
    EXPECT_FALSE(note->isDeleted());
    EXPECT_EQ(note->value("count").asInt64(), 0);
    EXPECT_TRUE(note->value("title").isNil());
    EXPECT_TRUE(note->isDeleted());
    EXPECT_EQ(context->existingObjectWithID(id), nullptr);
    EXPECT_TRUE(context->fetch({.entityName = "Note"}).empty());
}

TEST_F(FaultTest, AScopeRestoresFaultsOnlyWhenTheObjectWasAFault) {
    auto folderObject = context->insert("Folder");
    auto note = context->fetch({.entityName = "Note"}).at(0);
    folderObject->addObject("notes", note);
    context->save();
    context->refresh(note);
    context->refresh(folderObject);
    ASSERT_TRUE(folderObject->isFault());
    {
        // The folder is a fault here, so the scope faults both the folder and the note again when
        // it ends.
        FaultScope scope(folderObject, {"notes"});
        EXPECT_EQ(folderObject->objects("notes").at(0)->value("title").asString(), "with data");
        EXPECT_FALSE(note->isFault());
    }
    EXPECT_TRUE(note->isFault());
    EXPECT_TRUE(folderObject->isFault());

    // Reading `name` fires the folder's fault first, so the next scope leaves everything loaded.
    folderObject->value("name");
    {
        FaultScope scope(folderObject, {"notes"});
        folderObject->objects("notes").at(0)->value("title");
    }
    EXPECT_FALSE(note->isFault());
    EXPECT_FALSE(folderObject->isFault());
}

}  // namespace
}  // namespace Quillbox::Test
