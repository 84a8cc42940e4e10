/*
 * Tests how relationships behave through an ObjectContext. Ordered to-many members keep their
 * order across saves and reopens, and membership changes made from either side show on the other.
 * Deleting an owner cascades, nullifies or is refused, depending on the relationship. Each test
 * builds objects with the fixture's context and addNote, saves, often reopens the store, and then
 * checks what a fresh fetch or count finds. The two helpers look up by entity name only, with no
 * predicate.
 */
#include <gtest/gtest.h>

#include "NotesStoreTest.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox::Test {
namespace {

using Titles = std::vector<std::string>;

class RelationshipTest : public NotesStoreTest {
  protected:
    std::size_t countOf(const std::string& entity) {
        return context->count({.entityName = entity});
    }
    // Takes the first fetched object; at throws std::out_of_range when the entity has no rows, so
    // callers use it only where at least one row exists.
    std::shared_ptr<StoredObject> only(const std::string& entity) {
        return context->fetch({.entityName = entity}).at(0);
    }
};

TEST_F(RelationshipTest, OrderedMembersKeepTheirOrderAcrossAReopen) {
    auto list = context->insert("Folder");
    for (const char* title : {"b", "c", "d"}) {
        list->addObject("notes", addNote(*context, title));
    }
    // Inserting at index 0 puts "a" before the three appended notes, giving a, b, c, d.
    list->insertObject("notes", addNote(*context, "a"), 0);
    EXPECT_EQ(titles(list->objects("notes")), (Titles{"a", "b", "c", "d"}));
    context->save();
    // Releases the test's reference to the folder before the reopen.
    list.reset();
    reopen();

    list = only("Folder");
    EXPECT_EQ(titles(list->objects("notes")), (Titles{"a", "b", "c", "d"}));
    // Appending through the member's own key, with the owner's members not loaded.
    auto e = addNote(*context, "e");
    // With the folder refreshed, the append is made through the note's side alone, and the next
    // objects call must still list e last.
    context->refresh(list);
    e->setObject("folder", list);
    context->save();
    auto notes = list->objects("notes");
    EXPECT_EQ(titles(notes), (Titles{"a", "b", "c", "d", "e"}));
    // setObjects replaces the whole ordered list: picking indexes 4, 2 and 0 gives e, c, a, and b
    // and d lose their folder.
    list->setObjects("notes", {notes[4], notes[2], notes[0]});
    context->save();
    reopen();
    EXPECT_EQ(titles(only("Folder")->objects("notes")), (Titles{"e", "c", "a"}));
    // Of the five notes, b and d were dropped from the list, so exactly two have a null folder.
    EXPECT_EQ(context->count({.entityName = "Note", .predicate = Key("folder") == nullptr}), 2u);
}

TEST_F(RelationshipTest, UnsavedMembershipChangesShowInAToManyLoadedLater) {
    auto list = context->insert("Folder");
    auto first = addNote(*context, "first");
    auto second = addNote(*context, "second");
    list->addObject("notes", first);
    list->addObject("notes", second);
    context->save();
    ObjectID listID = list->objectID();
    list.reset();
    first.reset();
    second.reset();
    reopen();

    auto notes = context->fetch({.entityName = "Note"});
    auto third = addNote(*context, "third");
    third->setObject("folder", context->objectWithID(listID));
    // Detaches the note at index 0, which the expectation below takes to be "first", while third
    // joins the folder; neither change is saved.
    notes[0]->setObject("folder", nullptr);
    // The folder is loaded only now, after the unsaved changes, and its members must already
    // reflect them: first gone, third appended after second.
    auto reloaded = context->existingObjectWithID(listID);
    EXPECT_EQ(titles(reloaded->objects("notes")), (Titles{"second", "third"}));
}

TEST_F(RelationshipTest, DeletingAFolderCascadesToItsNotesAndTheirAttachments) {
    auto list = context->insert("Folder");
    for (const char* title : {"a", "b"}) {
        auto note = addNote(*context, title);
        auto attachment = context->insert("Attachment");
        attachment->setValue("data", byteArrayFromString(title));
        note->setObject("attachment", attachment);
        list->addObject("notes", note);
    }
    addNote(*context, "elsewhere");
    context->save();
    // Keeps one member alive so its state can be checked after the cascade.
    auto a = list->objects("notes")[0];

    context->deleteObject(list);
    EXPECT_TRUE(a->isDeleted());
    // The cascade must delete each note exactly once.
    EXPECT_EQ(dynamic_cast<Note&>(*a).deletions, 1);
    // Before any save, the fetch already leaves out the cascaded notes, and their attachments no
    // longer count.
    EXPECT_EQ(titles(context->fetch({.entityName = "Note"})), Titles{"elsewhere"});
    EXPECT_EQ(countOf("Attachment"), 0u);
    context->save();
    reopen();
    EXPECT_EQ(countOf("Folder"), 0u);
    EXPECT_EQ(countOf("Note"), 1u);
    EXPECT_EQ(countOf("Attachment"), 0u);
}

TEST_F(RelationshipTest, DeletingAnOwnerWithNullifyDetachesItsMembers) {
    auto tag = context->insert("Tag");
    auto note = addNote(*context, "tagged");
    note->setObject("tag", tag);
    context->save();

    context->deleteObject(tag);
    // The nullify rule clears the note's tag at once, and that key alone counts as changed.
    EXPECT_TRUE(note->relatedID(*note->entity().relationship("tag")).isNull());
    EXPECT_EQ(note->changedKeys(), Titles{"tag"});
    context->save();
    reopen();
    EXPECT_EQ(countOf("Note"), 1u);
    EXPECT_EQ(only("Note")->object("tag"), nullptr);

    // And deleting a member takes it out of its owner's members.
    auto list = context->insert("Folder");
    auto member = only("Note");
    list->addObject("notes", member);
    // Deleting a member that joined in the same unsaved session removes it from the folder's
    // members at once.
    context->deleteObject(member);
    EXPECT_TRUE(list->objects("notes").empty());
}

TEST_F(RelationshipTest, DenyRefusesTheDeletionAndChangesNothing) {
    auto lock = context->insert("Lock");
    auto note = addNote(*context, "locked");
    lock->addObject("notes", note);
    context->save();
    try {
        // The Lock's notes relationship refuses deletion while it has members, so this call
        // throws.
        context->deleteObject(lock);
        ADD_FAILURE() << "the deletion should be refused";
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.message(), "Can't delete the Lock: its 'notes' is not empty");
    }
    EXPECT_FALSE(lock->isDeleted());
    // A refused deletion leaves no pending change, not even part of a cascade.
    EXPECT_FALSE(context->hasChanges());
    // Emptying the relationship first lets the same deletion succeed.
    lock->removeObject("notes", note);
    context->deleteObject(lock);
    context->save();
    EXPECT_EQ(countOf("Lock"), 0u);
}

TEST_F(RelationshipTest, InsertingAndDeletingBeforeASaveLeavesNoTrace) {
    auto note = addNote(*context, "brief");
    auto list = context->insert("Folder");
    list->addObject("notes", note);
    // The note is deleted before it was ever saved, so the save writes no note row but keeps the
    // folder.
    context->deleteObject(note);
    EXPECT_TRUE(list->objects("notes").empty());
    context->save();
    EXPECT_EQ(countOf("Note"), 0u);
    EXPECT_EQ(countOf("Folder"), 1u);
}

}  // namespace
}  // namespace Quillbox::Test
