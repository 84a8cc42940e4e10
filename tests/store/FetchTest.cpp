/*
 * Tests `fetch`, `fetchIDs` and `count` on six saved notes, a1 to a6. Their created seconds are 1
 * to 6, and the comparator case shows their counts are too. Sorting, limit and offset run in SQL,
 * and results take in unsaved inserts, deletions and edits, including edits on related objects.
 * The tests also cover sorting through a to-one relationship or with a comparator, and the errors
 * for unknown entities or unsortable keys.
 */
#include <gtest/gtest.h>

#include "NotesStoreTest.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox::Test {
namespace {

using Titles = std::vector<std::string>;

class FetchTest : public NotesStoreTest {
  protected:
    void SetUp() override {
        open();
        // Saved: a1..a6 created at 1..6 seconds.
        for (int i = 1; i <= 6; ++i) {
            addNote(*context, "a" + std::to_string(i), i);
        }
        context->save();
    }

    // A limit of 0 means no limit: offset 4 with limit 0 returns the last two of six.
    FetchRequest newestFirst(std::size_t limit = 0, std::size_t offset = 0) {
        return {.entityName = "Note",
                .sortDescriptors = {{.keyPath = "created", .ascending = false}},
                .limit = limit,
                .offset = offset};
    }
    std::shared_ptr<StoredObject> note(const std::string& title) {
        auto found = context->fetch({.entityName = "Note", .predicate = Key("title") == title});
        return found.empty() ? nullptr : found[0];
    }
};

TEST_F(FetchTest, SortsLimitsAndOffsetsInSQL) {
    EXPECT_EQ(titles(context->fetch(newestFirst(3))), (Titles{"a6", "a5", "a4"}));
    EXPECT_EQ(titles(context->fetch(newestFirst(2, 3))), (Titles{"a3", "a2"}));
    EXPECT_EQ(titles(context->fetch(newestFirst(0, 4))), (Titles{"a2", "a1"}));
    EXPECT_EQ(context->count(newestFirst()), 6u);
    // `count` honours the offset: 6 minus 3 leaves 3, which is under the limit of 4.
    EXPECT_EQ(context->count(newestFirst(4, 3)), 3u);
}

TEST_F(FetchTest, FetchingIDsGivesTheObjectsOfAFetchInTheSameOrder) {
    addNote(*context, "new newest", 10);
    addNote(*context, "new middle", 3);
    context->deleteObject(note("a5"));
    note("a1")->setValue("created", dateFromSecondsSince1970(8));
    note("a3")->setValue("created", dateFromSecondsSince1970(0));
    // The edits mix unsaved, deleted and re-dated notes; for each request, `fetchIDs` must return
    // the same order as `fetch`.
    const FetchRequest requests[] = {
        newestFirst(),
        newestFirst(4),
        newestFirst(3, 3),
        newestFirst(2, 6),
        newestFirst(0, 4),
        newestFirst(1),
        {.entityName = "Note", .sortDescriptors = {{.keyPath = "title"}}},
        {.entityName = "Note",
         .predicate = Key("count") < 5,
         .sortDescriptors = {{.keyPath = "created"}},
         .limit = 3},
    };
    for (const auto& request : requests) {
        // `at(0)` throws if a request has no sort descriptor, so every request here has one.
        SCOPED_TRACE(std::to_string(request.limit) + " from " + std::to_string(request.offset) +
                     " by " + request.sortDescriptors.at(0).keyPath);
        std::vector<ObjectID> ids = context->fetchIDs(request);
        std::vector<ObjectID> expected;
        for (const auto& object : context->fetch(request)) {
            expected.push_back(object->objectID());
        }
        EXPECT_EQ(ids, expected);
    }
}

TEST_F(FetchTest, SeesUnsavedInsertsDeletionsAndChangesWithinLimits) {
    addNote(*context, "new newest", 10);
    addNote(*context, "new middle", 3);
    context->deleteObject(note("a5"));
    note("a1")->setValue("created", dateFromSecondsSince1970(8));
    note("a6")->setValue("title", "a6 renamed");

    // The created seconds are now: new newest 10, a1 8, a6 6, a4 4, new middle 3, a3 3, a2 2, with
    // a5 gone. Newest-first, the top four follow directly.
    EXPECT_EQ(titles(context->fetch(newestFirst(4))),
              (Titles{"new newest", "a1", "a6 renamed", "a4"}));
    // Equal dates order like their row IDs, in the sort's direction; an unsaved object counts as
    // newer than every saved one.
    EXPECT_EQ(titles(context->fetch(newestFirst(3, 3))), (Titles{"a4", "new middle", "a3"}));
    // 6 saved, plus 2 inserted, minus 1 deleted.
    EXPECT_EQ(context->count(newestFirst()), 7u);

    FetchRequest renamed{.entityName = "Note", .predicate = Key("title").contains("renamed")};
    EXPECT_EQ(titles(context->fetch(renamed)), (Titles{"a6 renamed"}));
    FetchRequest old{.entityName = "Note", .predicate = Key("title") == "a6"};
    // The old title no longer matches, even though the rename is unsaved.
    EXPECT_TRUE(context->fetch(old).empty());
    EXPECT_EQ(context->count(old), 0u);

    context->save();
    EXPECT_EQ(titles(context->fetch(newestFirst(4))),
              (Titles{"new newest", "a1", "a6 renamed", "a4"}));
}

TEST_F(FetchTest, SeesUnsavedChangesOfRelatedObjectsAlongTheKeyPath) {
    auto attachment = context->insert("Attachment");
    attachment->setValue("size", 5);
    note("a2")->setObject("attachment", attachment);
    context->save();

    FetchRequest bySize{.entityName = "Note", .predicate = Key("attachment.size") == 99};
    EXPECT_TRUE(context->fetch(bySize).empty());
    // Only the attachment changes; the note itself has no unsaved change.
    attachment->setValue("size", 99);
    EXPECT_EQ(titles(context->fetch(bySize)), (Titles{"a2"}));
    EXPECT_EQ(context->count(bySize), 1u);
    EXPECT_FALSE(note("a2")->hasChanges());
}

TEST_F(FetchTest, SortsThroughToOnesAndWithComparatorsInMemory) {
    auto work = context->insert("Folder");
    work->setValue("name", "Work");
    auto home = context->insert("Folder");
    home->setValue("name", "Home");
    work->addObject("notes", note("a1"));
    home->addObject("notes", note("a2"));
    context->save();

    FetchRequest byFolder{.entityName = "Note",
                          .sortDescriptors = {{.keyPath = "folder.name"},
                                              {.keyPath = "created", .ascending = false}}};
    // Notes without a folder sort first (a6 to a3, newest first), then Home with a2, then Work
    // with a1. Renaming Work to Attic puts a1 ahead of a2.
    EXPECT_EQ(titles(context->fetch(byFolder)), (Titles{"a6", "a5", "a4", "a3", "a2", "a1"}));
    work->setValue("name", "Attic");
    EXPECT_EQ(titles(context->fetch(byFolder)), (Titles{"a6", "a5", "a4", "a3", "a1", "a2"}));

    // Odd counts first, then by title descending; limit applies after the comparator.
    FetchRequest custom{.entityName = "Note",
                        .sortDescriptors = {{.keyPath = "count",
                                             .comparator =
                                                 [](StoredObject& a, StoredObject& b) {
                                                     bool oddA = a.value("count").asInt64() % 2;
                                                     bool oddB = b.value("count").asInt64() % 2;
                                                     // A negative result puts `a` first, so odd counts
                                                     // lead. A zero passes the tie to the title
                                                     // descriptor.
                                                     return oddA == oddB ? 0 : (oddA ? -1 : 1);
                                                 }},
                                            {.keyPath = "title", .ascending = false}},
                        .limit = 4};
    // The odd notes by title descending are a5, a3, a1, followed by the evens a6, a4, a2. The
    // limit of 4 keeps a6.
    EXPECT_EQ(titles(context->fetch(custom)), (Titles{"a5", "a3", "a1", "a6"}));
}

TEST_F(FetchTest, UnknownEntitiesAndUnsortableKeysAreErrors) {
    try {
        context->fetch({.entityName = "Nope"});
        ADD_FAILURE();
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.message(), "The store has no entity named 'Nope'");
    }
    try {
        // "notes" is a to-many relationship, which cannot be a sort key.
        context->fetch({.entityName = "Folder", .sortDescriptors = {{.keyPath = "notes"}}});
        ADD_FAILURE();
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.message(), "Can't sort Folder by 'notes'");
    }
}

}  // namespace
}  // namespace Quillbox::Test
