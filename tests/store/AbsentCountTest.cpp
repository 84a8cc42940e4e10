// The kept counts of rows without a key must equal a real count after every kind of write, from
// every writer, across reopening and after an upgrade that introduced them.
#include <gtest/gtest.h>

#include <functional>

#include "TestModel.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox::Test {
namespace {

class AbsentCountTest : public ::testing::Test {
  protected:
    // The context is dropped before the coordinator it came from. Both are gone before the file is
    // opened again at the same path, possibly with another model.
    void open(std::shared_ptr<const Model> model = testModel()) {
        context.reset();
        coordinator.reset();
        coordinator = StoreCoordinator::open(std::move(model), path);
        context = coordinator->makeMainContext();
    }

    // For both kept keys, compares the stored count of notes lacking that key with a real count
    // query on Key == nullptr. SCOPED_TRACE names the step in any failure.
    void expectCountsMatch(const std::string& step) {
        SCOPED_TRACE(step);
        for (const char* key : {"folder", "tag"}) {
            const auto real =
                context->count({.entityName = "Note", .predicate = Key(key) == nullptr});
            EXPECT_EQ(context->storedAbsentCount("Note", key), std::int64_t(real)) << key;
        }
    }

    std::shared_ptr<StoredObject> note(const std::string& title) {
        // at(0) throws when no note has the title, so a step that refers to a deleted note fails
        // loudly instead of passing on nothing.
        return context->fetch({.entityName = "Note", .predicate = Key("title") == title}).at(0);
    }

    TemporaryFolder folder;
    std::string path = folder.file("Notes.storedata");
    std::shared_ptr<StoreCoordinator> coordinator;
    std::shared_ptr<ObjectContext> context;
};

TEST_F(AbsentCountTest, FollowsEveryKindOfWrite) {
    open();
    std::shared_ptr<StoredObject> inbox;
    std::shared_ptr<StoredObject> tag;
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"inserts",
         [&] {
             inbox = context->insert("Folder");
             tag = context->insert("Tag");
             for (int i = 0; i < 6; ++i) {
                 addNote(*context, "note " + std::to_string(i), i);
             }
             inbox->addObject("notes", addNote(*context, "filed", 10));
         }},
        {"filing and tagging",
         [&] {
             inbox->addObject("notes", note("note 0"));
             note("note 1")->setObject("tag", tag);
             note("note 2")->setObject("tag", tag);
         }},
        {"unfiling", [&] { note("filed")->setObject("folder", nullptr); }},
        {"moving between two with a key changes nothing",
         [&] {
             auto other = context->insert("Folder");
             other->addObject("notes", note("note 0"));
         }},
        {"deleting one", [&] { context->deleteObject(note("note 3")); }},
        {"deleting a tag clears its notes' key", [&] { context->deleteObject(tag); }},
        {"deleting a folder takes its notes", [&] { context->deleteObject(inbox); }},
    };
    // Each step is saved before checking, so the kept counts are compared once the write has
    // reached the store.
    for (const auto& [name, step] : steps) {
        step();
        context->save();
        expectCountsMatch(name);
    }

    // A batch deletion, and a tag deleted by one (its notes lose their key in SQL).
    auto tagged = context->insert("Tag");
    note("note 4")->setObject("tag", tagged);
    context->save();
    // addNote was given each loop index as the count, so only note 5 has count 5 and the batch
    // removes exactly one row.
    EXPECT_EQ(context->deleteObjects({.entityName = "Note", .predicate = Key("count") == 5}), 1u);
    expectCountsMatch("batch deletion of a note");
    // The batch deletions are checked without a save in between, so the kept counts must follow
    // them as they run.
    context->deleteObjects({.entityName = "Tag"});
    expectCountsMatch("batch deletion of tags");

    // Another connection's writer.
    auto background = coordinator->newBackgroundContext();
    // performAndWait returns only after the block has run and saved, so the check below sees the
    // background write.
    background->performAndWait([&] {
        addNote(*background, "from the background", 20);
        background->save();
    });
    expectCountsMatch("a background save");

    open();
    expectCountsMatch("after reopening");
    // lock is not one of the kept keys, so asking for its count throws.
    EXPECT_THROW(context->storedAbsentCount("Note", "lock"), Tern::Error) << "not kept";
}

TEST_F(AbsentCountTest, AnUpgradeCountsTheRowsItFinds) {
    open(olderTestModel());
    auto inbox = context->insert("Folder");
    inbox->addObject("notes", addNote(*context, "filed", 1));
    addNote(*context, "loose", 2);
    addNote(*context, "loose too", 3);
    context->save();

    open();
    // Of the three notes written under the older model, only "filed" has a folder, so the upgrade
    // counts two without one.
    EXPECT_EQ(context->storedAbsentCount("Note", "folder"), 2);
    EXPECT_EQ(context->storedAbsentCount("Note", "tag"), 3) << "every note predates tags";
    addNote(*context, "new", 4);
    context->save();
    open();
    // Reopening once more checks that a write made after the upgrade left the counts in step on
    // disk too.
    expectCountsMatch("after a write past the upgrade");
}

}  // namespace
}  // namespace Quillbox::Test
