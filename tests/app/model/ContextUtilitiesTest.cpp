// The helpers around contexts and objects: entity-wide fetches, changes of a notification, work on
// an object in a context of its own, the store an object lives in.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "StoreStackFixtures.h"
#include "app/model/ObjectContextEntity.h"
#include "app/model/ObjectContextNotification.h"
#include "app/model/StoredObjectMultiContext.h"
#include "app/model/StoredObjectStore.h"
#include "store/StoreCoordinator.h"
#include "tern/Error.h"

namespace Quillbox::Test {
namespace {

using ObjectList = ContextChanges::ObjectList;

// Members are set up in declaration order: the folder is created, then the store path inside it,
// then a coordinator on that file, then its main context.
class ContextUtilitiesTest : public ::testing::Test {
  protected:
    TemporaryFolder temporary;
    std::string path = temporary.file("Quillbox.storedata");
    std::shared_ptr<StoreCoordinator> coordinator = StoreCoordinator::open(memoModel(), path);
    std::shared_ptr<ObjectContext> context = coordinator->makeMainContext();
};

// Deleted is saved before it is marked for deletion, and unsaved is inserted after the save. The
// expected {saved, unsaved} shows the fetch includes pending inserts and leaves out pending
// deletions. An unknown entity must give an empty list and a zero count.
TEST_F(ContextUtilitiesTest, AllOfEntitySeesUnsavedWorkAndAFailedFetchCountsAsNone) {
    auto saved = addMemo(*context, "saved");
    auto deleted = addMemo(*context, "deleted");
    context->save();
    auto unsaved = addMemo(*context, "unsaved");
    context->deleteObject(deleted);

    EXPECT_EQ(allOfEntity(*context, "Memo"), (ObjectList{saved, unsaved}));
    EXPECT_EQ(countAllOfEntity(*context, "Memo"), 2u);

    EXPECT_TRUE(allOfEntity(*context, "NoSuchEntity").empty());
    EXPECT_EQ(countAllOfEntity(*context, "NoSuchEntity"), 0u);
}

// b is both inserted and deleted, so ignoring it must remove it from both lists. Ignoring all
// three objects empties every list, and the call answers false.
TEST_F(ContextUtilitiesTest, ChangesInNotificationLeavesTheIgnoredObjectsOut) {
    auto a = addMemo(*context, "a");
    auto b = addMemo(*context, "b");
    auto c = addMemo(*context, "c");
    ContextChanges notification;
    notification.inserted = {a, b};
    notification.updated = {c};
    notification.deleted = {b};

    struct Case {
        const char* name;
        std::unordered_set<const StoredObject*> ignored;
        bool answer;
        ObjectList inserted, updated, deleted;
    };
    const Case cases[] = {
        {"nothing ignored", {}, true, {a, b}, {c}, {b}},
        {"some ignored", {b.get()}, true, {a}, {c}, {}},
        {"everything ignored", {a.get(), b.get(), c.get()}, false, {}, {}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Outputs that held something before, to see that they are replaced.
        ObjectList inserted{c}, updated{a}, deleted{a};
        EXPECT_EQ(changesInNotification(notification, &inserted, &updated, &deleted, test.ignored),
                  test.answer);
        EXPECT_EQ(inserted, test.inserted);
        EXPECT_EQ(updated, test.updated);
        EXPECT_EQ(deleted, test.deleted);
    }
}

// Unlike the all-ignored case, a notification with nothing in it answers false and leaves the
// outputs as they were instead of clearing them.
TEST_F(ContextUtilitiesTest, AnEmptyNotificationLeavesTheOutputsUntouched) {
    auto a = addMemo(*context, "a");
    ObjectList inserted{a}, updated{a}, deleted{a};
    EXPECT_FALSE(changesInNotification(ContextChanges{}, &inserted, &updated, &deleted, {}));
    EXPECT_EQ(inserted, ObjectList{a});
    EXPECT_EQ(updated, ObjectList{a});
    EXPECT_EQ(deleted, ObjectList{a});
}

// The handler runs during the save. mine is passed as ignored, so of the two inserted memos only
// kept is reported.
TEST_F(ContextUtilitiesTest, WorksOnTheRealDidSaveNotification) {
    auto kept = addMemo(*context, "kept");
    auto mine = addMemo(*context, "mine");
    ObjectList inserted, updated, deleted;
    bool answer = false;
    context->didSave().connect([&](const ContextChanges& changes) {
        answer = changesInNotification(changes, &inserted, &updated, &deleted, {mine.get()});
    });
    context->save();
    EXPECT_TRUE(answer);
    EXPECT_EQ(inserted, ObjectList{kept});
    EXPECT_TRUE(updated.empty());
    EXPECT_TRUE(deleted.empty());
}

// With false the action runs on the calling thread and receives the same object.
TEST_F(ContextUtilitiesTest, BackgroundWithoutABackgroundRunsWithTheObjectHere) {
    auto memo = addMemo(*context, "here");
    std::shared_ptr<StoredObject> seen;
    std::thread::id thread;
    background(memo, false, [&](const std::shared_ptr<StoredObject>& object) {
        seen = object;
        thread = std::this_thread::get_id();
    });
    EXPECT_EQ(seen, memo);
    EXPECT_EQ(thread, std::this_thread::get_id());
}

// Runs `background` with true and waits for the action; answers the title it saw, or "<none>".
std::string titleSeenInBackground(const std::shared_ptr<StoredObject>& object,
                                  std::thread::id* thread = nullptr) {
    // get() blocks until the action sets a value, which keeps the by-reference captures valid even
    // when the action runs on another thread.
    std::promise<std::string> seen;
    background(object, true, [&](const std::shared_ptr<StoredObject>& copy) {
        if (thread) {
            *thread = std::this_thread::get_id();
        }
        // A null copy means the object could not be loaded in the separate context.
        if (!copy) {
            seen.set_value("<none>");
            return;
        }
        EXPECT_NE(copy, object);
        EXPECT_EQ(copy->objectID(), object->objectID());
        seen.set_value(copy->value("title").asString());
    });
    return seen.get_future().get();
}

// The unsaved title change shows that the copy is read from the store, not from the main context's
// pending state. The last check shows the main context still has the memo.
TEST_F(ContextUtilitiesTest, BackgroundLoadsTheObjectInAContextOfItsOwn) {
    auto memo = addMemo(*context, "saved title");
    context->save();
    memo->setValue("title", "unsaved title");

    std::thread::id thread;
    EXPECT_EQ(titleSeenInBackground(memo, &thread), "saved title");
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_FALSE(context->fetch({.entityName = "Memo"}).empty());
}

// Three ways to be absent from the store: never saved, removed by raw SQL on a separate
// connection, and deleted and saved through the context. Each gives a null copy.
TEST_F(ContextUtilitiesTest, BackgroundGetsNoneForAnObjectThatNoLongerExists) {
    auto unsaved = addMemo(*context, "never saved");
    EXPECT_EQ(titleSeenInBackground(unsaved), "<none>");

    auto removedElsewhere = addMemo(*context, "removed elsewhere");
    context->save();
    Tern::SQLite::open(path)->exec("DELETE FROM \"Memo\"");
    EXPECT_EQ(titleSeenInBackground(removedElsewhere), "<none>");

    auto deleted = addMemo(*context, "deleted");
    context->save();
    context->deleteObject(deleted);
    context->save();
    EXPECT_EQ(titleSeenInBackground(deleted), "<none>");
}

// For an object in an in-memory store the call throws Tern::Error before running the action, and
// firstStoreURL answers nullopt.
TEST(ContextUtilitiesInMemoryTest, BackgroundRefusesAnInMemoryObjectWithoutRunning) {
    auto context = StoreCoordinator::open(memoModel(), ":memory:")->makeMainContext();
    auto memo = addMemo(*context, "scratch");
    context->save();
    bool ran = false;
    EXPECT_THROW(background(memo, true, [&](const auto&) { ran = true; }), Tern::Error);
    EXPECT_FALSE(ran);
    EXPECT_EQ(firstStoreURL(*memo), std::nullopt);
}

// A memo that is inserted but not yet saved already reports the store file. Once it is deleted and
// saved it answers nullopt.
TEST_F(ContextUtilitiesTest, FirstStoreURLIsTheStoreFileOfTheObjectsContext) {
    auto memo = addMemo(*context, "a");
    EXPECT_EQ(firstStoreURL(*memo), path);
    context->save();
    context->deleteObject(memo);
    context->save();
    EXPECT_EQ(firstStoreURL(*memo), std::nullopt);
}

}  // namespace
}  // namespace Quillbox::Test
