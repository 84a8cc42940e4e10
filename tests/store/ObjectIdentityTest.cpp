/*
 * Checks how a context maps rows to objects and IDs: one object per row within a context,
 * temporary IDs that become permanent on save, and URIs that carry the store UUID and resolve only
 * in that store. It also checks that lookups give nothing once an object is deleted, that objects
 * outlive their context, and that row keys keep growing after deletions.
 */
#include <gtest/gtest.h>

#include "NotesStoreTest.h"
#include "store/Key.h"

namespace Quillbox::Test {
namespace {

class ObjectIdentityTest : public NotesStoreTest {
  protected:
};

TEST_F(ObjectIdentityTest, FetchingARowTwiceGivesTheSameObject) {
    addNote(*context, "one", 1);
    context->save();
    FetchRequest request{.entityName = "Note"};
    auto first = context->fetch(request);
    auto second = context->fetch(request);
    ASSERT_EQ(first.size(), 1u);
    // Within one context both fetches give the same object, and objectWithID returns it too.
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(context->objectWithID(first[0]->objectID()), first[0]);

    // Also when nothing held the object in between: the row comes back as a new object.
    ObjectID id = first[0]->objectID();
    // Clearing both lists drops every reference the test holds, so the next fetch has to build the
    // object from the row again.
    first.clear();
    second.clear();
    auto again = context->fetch(request);
    EXPECT_EQ(again[0]->objectID(), id);
    EXPECT_EQ(again[0]->value("title").asString(), "one");
}

TEST_F(ObjectIdentityTest, IDsAreTemporaryUntilSavedAndTheirURIsSurviveAReopen) {
    auto note = addNote(*context, "kept", 7);
    ObjectID temporary = note->objectID();
    std::string temporaryURI = temporary.uriRepresentation();
    EXPECT_TRUE(temporary.isTemporary());
    // rfind with position 0 tests for a prefix: the store UUID, the entity name, then "t" for a
    // temporary ID.
    EXPECT_EQ(temporaryURI.rfind("x-quillbox://" + coordinator->storeUUID() + "/Note/t", 0), 0u);
    EXPECT_EQ(context->objectWithURI(temporaryURI), note);

    context->save();
    ObjectID permanent = note->objectID();
    EXPECT_FALSE(permanent.isTemporary());
    EXPECT_NE(permanent, temporary);
    std::string uri = permanent.uriRepresentation();
    // A permanent URI ends in "p" and the row key, for example "/Note/p3" for key 3.
    EXPECT_EQ(uri, "x-quillbox://" + coordinator->storeUUID() + "/Note/p" +
                       std::to_string(permanent.key()));
    EXPECT_EQ(context->objectWithURI(uri), note);
    // Once the note is saved, its temporary URI no longer resolves.
    EXPECT_EQ(context->objectWithURI(temporaryURI), nullptr);

    std::string uuid = coordinator->storeUUID();
    // The test's reference is dropped before reopening, so the note can only come back from the
    // store through its URI.
    note.reset();
    reopen();
    EXPECT_EQ(coordinator->storeUUID(), uuid);
    auto found = context->objectWithURI(uri);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value("title").asString(), "kept");
    EXPECT_EQ(context->objectWithURI(temporaryURI), nullptr);
}

TEST_F(ObjectIdentityTest, URIsOfOtherStoresOrMalformedOnesResolveToNothing) {
    auto note = addNote(*context, "x");
    context->save();
    std::string uri = note->objectID().uriRepresentation();
    std::string otherStore = uri;
    // Flipping the low bit of the UUID's first character gives a URI of another store.
    otherStore[std::string("x-quillbox://").size()] ^= 1;
    for (const std::string& bad :
         {otherStore, uri + "x",
          std::string("x-quillbox://") + coordinator->storeUUID() + "/Nope/p1",
          std::string("http://example.com/Note/p1"), std::string("")}) {
        // Another store, trailing text, an unknown entity, another scheme and an empty string all
        // resolve to nothing.
        EXPECT_EQ(context->objectWithURI(bad), nullptr) << bad;
    }
}

TEST_F(ObjectIdentityTest, ExistingObjectWithIDIsNoneOnceTheObjectIsGone) {
    auto note = addNote(*context, "doomed");
    context->save();
    ObjectID id = note->objectID();
    EXPECT_EQ(context->existingObjectWithID(id), note);

    context->deleteObject(note);
    EXPECT_TRUE(note->isDeleted());
    // A deleted object is no longer found by ID, even before the save.
    EXPECT_EQ(context->existingObjectWithID(id), nullptr);
    context->save();
    EXPECT_EQ(note->context(), nullptr);
    EXPECT_TRUE(note->isDeleted());
    note.reset();
    EXPECT_EQ(context->existingObjectWithID(id), nullptr);

    // A row ID that never existed.
    ObjectID never =
        ObjectID::permanent(coordinator->identity(), *testModel()->entity("Note"), 999999);
    EXPECT_EQ(context->existingObjectWithID(never), nullptr);
}

TEST_F(ObjectIdentityTest, ObjectsLoseTheirContextWhenItGoes) {
    auto note = addNote(*context, "orphan");
    context->save();
    // Dropping the context leaves the note without one, but its values can still be read.
    context.reset();
    EXPECT_EQ(note->context(), nullptr);
    EXPECT_EQ(note->value("title").asString(), "orphan");
}

TEST_F(ObjectIdentityTest, RowIDsAreNotReusedAfterADeletion) {
    auto first = addNote(*context, "first");
    context->save();
    std::int64_t firstKey = first->objectID().key();
    context->deleteObject(first);
    context->save();
    reopen();
    auto second = addNote(*context, "second");
    context->save();
    // The new key is above the deleted one, even after a reopen.
    EXPECT_GT(second->objectID().key(), firstKey);
}

}  // namespace
}  // namespace Quillbox::Test
