// Deleting objects before a save: an object that was never saved leaves nothing behind, and
// predicates that reach a deleted object through a to-one judge it as the store will once the
// deletion is saved.
#include <gtest/gtest.h>

#include "NotesStoreTest.h"
#include "store/Key.h"

namespace Quillbox::Test {
namespace {

using UnsavedDeletionTest = NotesStoreTest;

// The saved note gives the reopened store something to list, so the final check shows that only
// "saved" reached the disk.
TEST_F(UnsavedDeletionTest, AnObjectInsertedAndDeletedBeforeASaveHasNoChangesLeft) {
    auto saved = addNote(*context, "saved");
    context->save();
    auto note = addNote(*context, "brief");
    // A note deleted before it was ever saved is detached at once: it has no context, no changes,
    // and leaves no pending change in the context.
    context->deleteObject(note);
    EXPECT_FALSE(note->isInserted());
    EXPECT_FALSE(note->hasChanges());
    EXPECT_TRUE(note->isDeleted());
    EXPECT_EQ(note->context(), nullptr);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(context->existingObjectWithID(note->objectID()), nullptr);
    context->save();
    EXPECT_FALSE(note->hasChanges());
    // Reopening reads from disk, so the fetch reflects what the save actually wrote.
    reopen();
    EXPECT_EQ(titles(context->fetch({.entityName = "Note"})), std::vector<std::string>{"saved"});
}

TEST_F(UnsavedDeletionTest, AToOneWithoutInverseToADeletedObjectMatchesAsItWillAfterTheSave) {
    auto note = addNote(*context, "with attachment");
    auto attachment = context->insert("Attachment");
    attachment->setValue("size", 3);
    note->setObject("attachment", attachment);
    context->save();
    // The deletion is pending in the context and not yet saved, which is the case the first check
    // covers.
    context->deleteObject(attachment);

    struct Query {
        const char* name;
        Predicate predicate;
        std::size_t matches;
    };
    // The deleted attachment counts as absent, so size == 3 matches no note while its negation
    // matches the one note.
    const Query queries[] = {
        {"attribute through the to-one", Key("attachment.size") == 3, 0},
        {"negated attribute through the to-one", !(Key("attachment.size") == 3), 1},
    };
    // Each query goes through both fetch and count, and SCOPED_TRACE names the stage and query in
    // any failure.
    auto check = [&](const char* when) {
        for (const auto& query : queries) {
            SCOPED_TRACE(std::string(when) + ": " + query.name);
            FetchRequest request{.entityName = "Note", .predicate = query.predicate};
            EXPECT_EQ(context->fetch(request).size(), query.matches);
            EXPECT_EQ(context->count(request), query.matches);
        }
    };
    check("before the save");
    context->save();
    check("after the save");
    reopen();
    check("after a reopen");
}

}  // namespace
}  // namespace Quillbox::Test
