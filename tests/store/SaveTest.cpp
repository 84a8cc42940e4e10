/*
 * Tests what a save does when the store refuses it, and which value types survive a reopen. The
 * SaveTest fixture opens a store file in a temporary folder. To force a failure, it attaches a
 * SQLite trigger through a separate connection that aborts any insert of a note titled "boom".
 * savedNotes counts the rows on disk through a fresh background context. A failed save must leave
 * the context as it was, so a later save succeeds once the trigger is dropped.
 */
#include <gtest/gtest.h>

#include "TestModel.h"
#include "store/Key.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"

namespace Quillbox::Test {
namespace {

class SaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = folder.file("Notes.storedata");
        coordinator = StoreCoordinator::open(testModel(), path);
        context = coordinator->makeMainContext();
    }

    // A second connection that makes the store refuse notes titled "boom".
    void injectFailure() {
        // The trigger is stored in the database file, so the coordinator's own connections meet it
        // on their next insert of a note.
        auto database = Tern::SQLite::open(path);
        database->exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON \"Note\" WHEN NEW.\"title\" = 'boom' "
            "BEGIN SELECT RAISE(ABORT, 'the disk said no'); END");
    }
    // Run before the retry so that the insert of "boom" can go through.
    void removeFailure() { Tern::SQLite::open(path)->exec("DROP TRIGGER refuse"); }

    std::size_t savedNotes() {
        // A separate context does not see the main context's pending inserts, so the count covers
        // saved rows only.
        auto other = coordinator->newBackgroundContext();
        std::size_t count = 0;
        other->performAndWait([&] { count = other->count({.entityName = "Note"}); });
        return count;
    }

    TemporaryFolder folder;
    std::string path;
    std::shared_ptr<StoreCoordinator> coordinator;
    std::shared_ptr<ObjectContext> context;
};

TEST_F(SaveTest, AFailedSaveRollsBackKeepsItsChangesAndSucceedsOnRetry) {
    auto kept = addNote(*context, "kept");
    context->save();
    injectFailure();

    auto fine = addNote(*context, "fine");
    auto boom = addNote(*context, "boom");
    kept->setValue("body", "edited");
    // Kept to show that the failed save leaves the temporary ID in place.
    ObjectID temporary = boom->objectID();
    int saves = 0;
    // Counts only successful saves, which the checks below expect to be zero after the failure and
    // one after the retry.
    auto connection = context->didSave().connect([&](const ContextChanges&) { ++saves; });
    try {
        context->save();
        ADD_FAILURE() << "the save should fail";
    } catch (const Tern::Error& error) {
        // rfind at position 0 checks the prefix, and the trigger's message is carried inside the
        // error text.
        EXPECT_EQ(error.message().rfind("Can't save changes: ", 0), 0u) << error.message();
        EXPECT_NE(error.message().find("the disk said no"), std::string::npos);
    }
    EXPECT_EQ(saves, 0);
    // Only kept is on disk; the insert of fine was undone along with boom.
    EXPECT_EQ(savedNotes(), 1u);
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(boom->objectID(), temporary);
    EXPECT_TRUE(fine->isInserted());
    // The edit to kept is still pending, so the retry writes it.
    EXPECT_EQ(kept->changedKeys(), std::vector<std::string>{"body"});

    removeFailure();
    context->save();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_FALSE(boom->objectID().isTemporary());
    // kept, fine and boom.
    EXPECT_EQ(savedNotes(), 3u);
    auto other = coordinator->newBackgroundContext();
    other->performAndWait([&] {
        auto found = other->fetch({.entityName = "Note", .predicate = Key("title") == "kept"});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->value("body").asString(), "edited");
    });
}

TEST(SaveValidationTest, AMissingRequiredRelationshipIsReportedAndNothingIsWritten) {
    // A hand-built model with version 1: Item's owner is required, and Owner's items is its
    // to-many inverse.
    auto model = std::make_shared<Model>(1);
    model->addEntity("Owner").addRelationship(
        {.name = "items", .destinationName = "Item", .inverseName = "owner", .toMany = true});
    model->addEntity("Item").addRelationship(
        {.name = "owner", .destinationName = "Owner", .inverseName = "items", .optional = false});
    model->finish();
    auto context = StoreCoordinator::open(model, ":memory:")->makeMainContext();
    auto item = context->insert("Item");
    context->insert("Owner");
    try {
        context->save();
        ADD_FAILURE() << "the save should fail";
    } catch (const Tern::Error& error) {
        // The message names the entity and the relationship that lacks a value.
        EXPECT_EQ(error.message(), "Can't save changes: the Item's 'owner' must have a value");
    }
    // Both inserts survive the failed save, and the next line takes index 1 to be the Owner.
    EXPECT_EQ(context->insertedObjects().size(), 2u);
    item->setObject("owner", context->insertedObjects()[1]);
    context->save();
    EXPECT_EQ(context->count({.entityName = "Item"}), 1u);
}

TEST_F(SaveTest, ValuesComeBackWithTheirTypesAfterAReopen) {
    auto note = context->insert("Note");
    note->setValue("title", "typed");
    // This value has its top bit set, so it must come back as the same unsigned number.
    note->setValue("count", std::uint64_t(0xd3d8b6aef71811e6));
    // 0.1 + 0.2 is not exactly 0.3, so the exact comparison below checks that the double survives
    // bit for bit.
    note->setValue("rating", 0.1 + 0.2);
    note->setValue("created", dateFromSecondsSince1970(1700000000.123456));
    note->setValue("pinned", true);
    context->save();
    // Both are released so that the next open starts from the file alone.
    context.reset();
    coordinator.reset();

    coordinator = StoreCoordinator::open(testModel(), path);
    context = coordinator->makeMainContext();
    auto found = context->fetch({.entityName = "Note"}).at(0);
    EXPECT_EQ(found->value("count").asUnsigned(), 0xd3d8b6aef71811e6);
    EXPECT_EQ(found->value("rating").asDouble(), 0.1 + 0.2);
    EXPECT_EQ(secondsSince1970(found->value("created").asDate()), 1700000000.123456);
    EXPECT_TRUE(found->value("pinned").isBool());
    EXPECT_TRUE(found->value("pinned").asBool());
    // body was never set and reads back as nil, while flags, also never set, reads back as 0.
    EXPECT_TRUE(found->value("body").isNil());
    EXPECT_EQ(found->value("flags").asInt64(), 0);
}

}  // namespace
}  // namespace Quillbox::Test
