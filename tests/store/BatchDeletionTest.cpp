// Deleting by a fetch request in SQL: the delete rules of the model apply as they do one object at
// a time, loaded objects hear of it, and the context and its siblings report it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "NotesStoreTest.h"
#include "store/Key.h"
#include "tern/Error.h"
#include "tern/sqlite/SQLite.h"
#include "tern/sqlite/SQLiteStatement.h"

namespace Quillbox::Test {
namespace {

using Counts = std::map<std::string, std::int64_t>;

// Fixture that saves a fixed graph and then calls `reopen`, so each test starts from the saved
// store. `storedCounts` reads row counts straight from the file.
class BatchDeletionTest : public NotesStoreTest {
  protected:
    // A folder of three notes (counts 0, 1, 2), each with an attachment and its data, all tagged
    // with one tag; a lock on a fourth note outside the folder.
    void SetUp() override {
        open();
        auto folder = context->insert("Folder");
        auto tag = context->insert("Tag");
        for (int count = 0; count < 3; ++count) {
            auto note = addNote(*context, "note " + std::to_string(count), count);
            folder->addObject("notes", note);
            // All three notes share one tag and the locked note has none, so "tagged" starts at 3.
            note->setObject("tag", tag);
            auto attachment = context->insert("Attachment");
            attachment->setValue("data", byteArrayFromString("data"));
            note->setObject("attachment", attachment);
        }
        auto lock = context->insert("Lock");
        // The locked note has no folder, tag or attachment, so cascades leave it alone: deleting
        // the folder still leaves one Note row.
        lock->addObject("notes", addNote(*context, "locked", 10));
        context->save();
        reopen();
    }

    // Rows per table, read from the file after the store was closed.
    Counts storedCounts() {
        // Both handles are dropped before the file is opened directly, so the counts come from a
        // closed store. The `open` call at the end gives the test a fresh context.
        context.reset();
        coordinator.reset();
        Counts counts;
        {
            auto database = Tern::SQLite::open(folder.file("Notes.storedata"));
            for (const char* table :
                 {"Note", "Attachment", "Attachment__data", "Folder", "Tag", "Lock"}) {
                database->prepare(std::string("SELECT COUNT(*) FROM \"") + table + "\"")
                    ->execute(
                        [&](const Tern::SQLiteRow& row, bool&) { counts[table] = row.int64(0); });
            }
            // "tagged" counts notes whose `tag` column is set, which shows the nullify rule.
            database->prepare("SELECT COUNT(*) FROM \"Note\" WHERE \"tag\" IS NOT NULL")
                ->execute(
                    [&](const Tern::SQLiteRow& row, bool&) { counts["tagged"] = row.int64(0); });
        }
        open();
        return counts;
    }
};

// One parameterized case: the request, the number `deleteObjects` should return, and the row
// counts afterward.
struct RuleCase {
    const char* name;
    FetchRequest request;
    std::size_t deleted;
    Counts after;
};

// Case one: `count < 2` picks notes 0 and 1, so Note goes from 4 to 2, attachments from 3 to 1,
// and tagged from 3 to 1. Case three: the folder takes notes 0 to 2 and all three attachments,
// which leaves only the locked note.
const RuleCase kRuleCases[] = {
    {"notes cascade to their attachments and leave their folder",
     {.entityName = "Note", .predicate = Key("count") < 2},
     2,
     {{"Note", 2},
      {"Attachment", 1},
      {"Attachment__data", 1},
      {"Folder", 1},
      {"Tag", 1},
      {"Lock", 1},
      {"tagged", 1}}},
    {"the oldest note by order and limit",
     {.entityName = "Note", .sortDescriptors = {{.keyPath = "count"}}, .limit = 1},
     1,
     {{"Note", 3},
      {"Attachment", 2},
      {"Attachment__data", 2},
      {"Folder", 1},
      {"Tag", 1},
      {"Lock", 1},
      {"tagged", 2}}},
    {"a folder cascades through its notes to their attachments",
     {.entityName = "Folder"},
     1,
     {{"Note", 1},
      {"Attachment", 0},
      {"Attachment__data", 0},
      {"Folder", 0},
      {"Tag", 1},
      {"Lock", 1},
      {"tagged", 0}}},
    {"a tag nullifies its notes' key",
     {.entityName = "Tag"},
     1,
     {{"Note", 4},
      {"Attachment", 3},
      {"Attachment__data", 3},
      {"Folder", 1},
      {"Tag", 0},
      {"Lock", 1},
      {"tagged", 0}}},
};

class BatchDeletionRuleTest : public BatchDeletionTest,
                              public ::testing::WithParamInterface<RuleCase> {};

TEST_P(BatchDeletionRuleTest, DeleteRulesApplyInSQL) {
    const auto& testCase = GetParam();
    SCOPED_TRACE(testCase.name);
    // The return value counts only the objects matched by the request, not the cascaded rows. The
    // folder case returns 1 even though six more rows go with it.
    EXPECT_EQ(context->deleteObjects(testCase.request), testCase.deleted);
    EXPECT_EQ(storedCounts(), testCase.after);
}

INSTANTIATE_TEST_SUITE_P(Rules, BatchDeletionRuleTest, ::testing::ValuesIn(kRuleCases));

TEST_F(BatchDeletionTest, ADenyRuleRefusesTheWholeDeletion) {
    // These counts come from a closed and reopened store, so the comparison below sees only what
    // reached the file.
    const Counts before = storedCounts();
    try {
        context->deleteObjects({.entityName = "Lock"});
        ADD_FAILURE() << "the deletion should be refused";
    } catch (const Tern::Error& error) {
        // The refused deletion wrote nothing: the counts afterward equal those before.
        EXPECT_EQ(error.message(), "Can't delete the Lock: its 'notes' is not empty");
    }
    EXPECT_EQ(storedCounts(), before);
}

TEST_F(BatchDeletionTest, LoadedObjectsHearOfItAndChangesAreReportedHereAndElsewhere) {
    auto loaded = context->fetch({.entityName = "Note", .predicate = Key("count") == 0}).at(0);
    auto folderObject = context->fetch({.entityName = "Folder"}).at(0);
    ASSERT_EQ(folderObject->objects("notes").size(), 3u);
    // A fault whose members were loaded on their own; this registers the note of count 1 as a
    // fault too.
    auto tag = context->fetch({.entityName = "Tag"}).at(0);
    context->refresh(tag);
    ASSERT_TRUE(tag->isFault());
    ASSERT_EQ(tag->objects("notes").size(), 3u);
    auto fault = tag->objects("notes")[1];
    ASSERT_TRUE(fault->isFault());
    std::vector<ContextChanges> reports;
    context->objectsDidChange().connect(
        [&](const ContextChanges& changes) { reports.push_back(changes); });
    auto other = coordinator->newThreadContext();
    auto otherLoaded = other->existingObjectWithID(loaded->objectID());
    ASSERT_NE(otherLoaded, nullptr);

    // Deletes notes 0 and 1, which are the loaded note and the fault. The folder and the tag stay
    // loaded in this context.
    EXPECT_EQ(context->deleteObjects({.entityName = "Note", .predicate = Key("count") < 2}), 2u);

    auto* note = dynamic_cast<Note*>(loaded.get());
    // On the loaded note, the batch deletion shows up in `removals`, not in `deletions`.
    EXPECT_EQ(note->removals, 1);
    EXPECT_EQ(note->deletions, 0);
    EXPECT_TRUE(loaded->isDeleted());
    // Nothing is left pending: the deletion is already in the store.
    EXPECT_FALSE(loaded->hasChanges());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(titles(folderObject->objects("notes")), std::vector<std::string>{"note 2"});
    EXPECT_EQ(titles(tag->objects("notes")), std::vector<std::string>{"note 2"});
    ASSERT_EQ(reports.size(), 1u);
    // `deleted` lists only objects registered in this context: the loaded note, then the fault.
    EXPECT_EQ(reports[0].deleted, (ContextChanges::ObjectList{loaded, fault}));
    EXPECT_TRUE(fault->isDeleted());
    EXPECT_EQ(note->removals, 1) << "only loaded objects are told";
    // Both lists are sorted so that only membership is compared, not order.
    auto updated = reports[0].updated;
    std::sort(updated.begin(), updated.end());
    auto expected = ContextChanges::ObjectList{folderObject, tag};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(updated, expected);
    EXPECT_EQ(reports[0].keysChanged(*folderObject), std::vector<std::string>{"notes"});
    EXPECT_EQ(reports[0].keysChanged(*tag), std::vector<std::string>{"notes"});
    // The attachments, never registered here.
    ASSERT_EQ(reports[0].deletedIDs.size(), 2u);
    for (const auto& id : reports[0].deletedIDs) {
        EXPECT_EQ(id.entity()->name(), "Attachment");
    }

    // The sibling context learns of the deletion only in `processPendingChanges`. After that, its
    // copy is deleted and two notes remain: note 2 and the locked one.
    other->processPendingChanges();
    EXPECT_TRUE(otherLoaded->isDeleted());
    EXPECT_EQ(dynamic_cast<Note*>(otherLoaded.get())->removals, 1);
    EXPECT_EQ(other->count({.entityName = "Note"}), 2u);
}

}  // namespace
}  // namespace Quillbox::Test
