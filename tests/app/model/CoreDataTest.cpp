/*
 * Tests the general stack: how it opens a store (folders, file modes, in-memory stores, and the
 * words of each failure), when the main context reports changes, which notification centre it
 * posts on, and saving through the autosave timer and deleteObject. A ManualRunLoop stands in for
 * the run loop, so timers and deferred notices fire only when a test runs pending work or advances
 * time. In the saving tests a SecondConnection on the same file counts memos that reached disk and
 * can make a save holding a "boom" memo fail.
 */
#include "app/model/CoreData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "StoreStackFixtures.h"
#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "app/model/StoreStackError.h"
#include "platform/NotificationCenter.h"
#include "platform/Timer.h"
#include "platform/memory/ManualRunLoop.h"
#include "store/StoreCoordinator.h"

namespace Quillbox::Test {
namespace {

// Masks st_mode to its low twelve bits, the permission bits plus setuid, setgid and sticky.
// Because status starts zeroed, a failed stat records a test failure and answers 0.
mode_t permissions(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Neither outer nor folder exists beforehand, so both levels must be created, each with mode 0700,
// and the store file with 0600. The inner scope destroys the stack before the final checks, and
// reopening then finds the one saved memo.
TEST(CoreDataOpeningTest, CreatesMissingFoldersPrivatelyAndAPrivateStoreFile) {
    TemporaryFolder temporary;
    std::string outer = temporary.file("data");
    std::string folder = outer + "/Quillbox";
    std::string path = folder + "/Quillbox.storedata";
    ManualRunLoop runLoop;
    {
        CoreData stack(path, CoreData::StoreType::SQLite, memoModel(), runLoop);
        EXPECT_EQ(stack.storeURL(), path);
        EXPECT_EQ(stack.persistentStoreCoordinator()->path(), path);
        addMemo(*stack.managedObjectContext(), "first");
        stack.managedObjectContext()->save();
        // The write-ahead log holds the saved memo now, and must be as private as the store.
        EXPECT_EQ(permissions(path + "-wal"), 0600u);
    }
    EXPECT_EQ(permissions(outer), 0700u);
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(path), 0600u);

    CoreData reopened(path, CoreData::StoreType::SQLite, memoModel(), runLoop);
    EXPECT_EQ(reopened.managedObjectContext()->count({.entityName = "Memo"}), 1u);
}

// A store file that already exists with mode 0640 is opened without its mode being tightened.
TEST(CoreDataOpeningTest, AnExistingStoreFileKeepsItsPermissions) {
    TemporaryFolder temporary;
    std::string path = temporary.file("Quillbox.storedata");
    std::ofstream(path).close();
    ::chmod(path.c_str(), 0640);
    ManualRunLoop runLoop;
    CoreData stack(path, CoreData::StoreType::SQLite, memoModel(), runLoop);
    EXPECT_EQ(permissions(path), 0640u);
}

// With no URL, the coordinator reports an in-memory store, and saving and counting still work.
TEST(CoreDataOpeningTest, AnInMemoryStoreHasNoURLAndWorks) {
    ManualRunLoop runLoop;
    CoreData stack(std::nullopt, CoreData::StoreType::InMemory, memoModel(), runLoop);
    EXPECT_EQ(stack.storeURL(), std::nullopt);
    EXPECT_TRUE(stack.persistentStoreCoordinator()->isInMemory());
    addMemo(*stack.managedObjectContext(), "scratch");
    stack.managedObjectContext()->save();
    EXPECT_EQ(stack.managedObjectContext()->count({.entityName = "Memo"}), 1u);
}

// The URL and store type must agree: SQLite without a URL and InMemory with a URL both abort with
// a message containing "needs a URL". Each construction runs in a child process as a death test.
TEST(CoreDataOpeningTest, AStoreTypeThatDisagreesWithTheURLIsAMistakeOfTheCaller) {
    ManualRunLoop runLoop;
    EXPECT_DEATH(CoreData(std::nullopt, CoreData::StoreType::SQLite, memoModel(), runLoop),
                 "needs a URL");
    EXPECT_DEATH(CoreData("/tmp/x.storedata", CoreData::StoreType::InMemory, memoModel(), runLoop),
                 "needs a URL");
}

// Each case builds a fresh folder and model, tries to open, and compares the StoreStackError's
// description, recovery suggestion and code. A missing or unusable model gives the "corrupted"
// description with the "obtain" suggestion. File-system and database failures give their own
// description and an empty suggestion. Every case expects Tern::Error::Core.
TEST(CoreDataOpeningTest, EachFailureIsReportedWithItsOwnWords) {
    const std::string corrupted = "This application has been corrupted.";
    const std::string obtain = "Obtain and run an uncorrupted copy of the application.";
    struct Case {
        const char* name;
        // Prepares the folder and answers the store path and the model to open it with.
        std::function<std::pair<std::string, std::shared_ptr<const Model>>(const TemporaryFolder&)>
            setUp;
        // The expected description, given the store path.
        std::function<std::string(const std::string& path)> description;
        std::string recoverySuggestion;
    };
    const std::vector<Case> cases = {
        {"no model",
         [](const TemporaryFolder& t) {
             return std::pair{t.file("Store/Quillbox.storedata"), std::shared_ptr<const Model>()};
         },
         [&](const std::string&) { return corrupted; }, obtain},
        {"a model never finished",
         [](const TemporaryFolder& t) {
             // A version-1 model with one entity added is handed over as it stands, and it is
             // reported like a missing model.
             auto model = std::make_shared<Model>(1);
             model->addEntity("Memo");
             return std::pair{t.file("Store/Quillbox.storedata"),
                              std::shared_ptr<const Model>(model)};
         },
         [&](const std::string&) { return corrupted; }, obtain},
        {"the folder is a plain file",
         [](const TemporaryFolder& t) {
             // A plain file named Store is the store's folder itself, which gives "is not a valid
             // directory".
             std::ofstream(t.file("Store")) << "not a folder";
             return std::pair{t.file("Store/Quillbox.storedata"), memoModel()};
         },
         [](const std::string& path) {
             return "'" + std::filesystem::path(path).parent_path().string() +
                    "' is not a valid directory.";
         },
         ""},
        {"the folder lies beneath a plain file",
         [](const TemporaryFolder& t) {
             // Here the plain file sits above the folder, so creating Store fails with "Not a
             // directory", worded differently from the case before.
             std::ofstream(t.file("File")) << "not a folder";
             return std::pair{t.file("File/Store/Quillbox.storedata"), memoModel()};
         },
         [](const std::string& path) {
             return "Can't create or access directory '" +
                    std::filesystem::path(path).parent_path().string() + "'. Not a directory";
         },
         ""},
        {"the folder cannot be created (a dangling link is in the way)",
         [](const TemporaryFolder& t) {
             // The link occupies the name Store while its target is missing, so creating the
             // folder fails with "File exists".
             std::filesystem::create_symlink(t.file("nowhere"), t.file("Store"));
             return std::pair{t.file("Store/Quillbox.storedata"), memoModel()};
         },
         [](const std::string& path) {
             return "Can't create or access directory '" +
                    std::filesystem::path(path).parent_path().string() + "'. File exists";
         },
         ""},
        {"the store file is not a database",
         [](const TemporaryFolder& t) {
             // The file starts with 4096 filler bytes, and SQLite rejects it at the first query.
             // The description wraps that error in two outer messages naming the path.
             std::ofstream(t.file("Quillbox.storedata"))
                 << std::string(4096, 'x') << "some text that SQLite cannot read";
             return std::pair{t.file("Quillbox.storedata"), memoModel()};
         },
         [](const std::string& path) {
             return "Can't create or access database file '" + path +
                    "'. Can't open the store at '" + path +
                    "': Can't create SQLite statement from 'SELECT name FROM sqlite_master WHERE "
                    "type = 'table' AND name NOT LIKE 'sqlite_%'': file is not a database";
         },
         ""},
        {"the store was written by a newer version",
         [](const TemporaryFolder& t) {
             // A version-2 stack creates the file and is destroyed when this lambda returns;
             // reopening the file with version 1 then fails with the version message.
             ManualRunLoop runLoop;
             CoreData newer(t.file("Quillbox.storedata"), CoreData::StoreType::SQLite, memoModel(2),
                            runLoop);
             return std::pair{t.file("Quillbox.storedata"), memoModel(1)};
         },
         [](const std::string& path) {
             return "Can't create or access database file '" + path +
                    "'. Can't open the store at '" + path +
                    "': This store was written by a newer version of Quillbox (model version 2); "
                    "this version understands up to 1.";
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder temporary;
        auto [path, model] = c.setUp(temporary);
        ManualRunLoop runLoop;
        // If construction succeeds, ADD_FAILURE marks the case. An exception other than
        // StoreStackError is not caught here and fails the test.
        try {
            CoreData stack(path, CoreData::StoreType::SQLite, model, runLoop);
            ADD_FAILURE() << "the stack should not open";
        } catch (const StoreStackError& error) {
            EXPECT_EQ(error.description(), c.description(path));
            EXPECT_EQ(error.recoverySuggestion(), c.recoverySuggestion);
            EXPECT_EQ(error.code(), Tern::Error::Core);
        }
    }
}

// Change notices wait for the run loop. Two inserts give no report until runPending, and then a
// single report counts both.
TEST(CoreDataOpeningTest, TheMainContextReportsItsChangesOncePerRunLoopTurn) {
    ManualRunLoop runLoop;
    CoreData stack(std::nullopt, CoreData::StoreType::InMemory, memoModel(), runLoop);
    std::vector<std::size_t> reports;
    stack.managedObjectContext()->objectsDidChange().connect(
        [&](const ContextChanges& changes) { reports.push_back(changes.inserted.size()); });
    addMemo(*stack.managedObjectContext(), "one");
    addMemo(*stack.managedObjectContext(), "two");
    EXPECT_TRUE(reports.empty());
    runLoop.runPending();
    EXPECT_EQ(reports, std::vector<std::size_t>{2});
}

// The history hears of clippings about to go through the main context's notification centre: the
// application's own when it passes one, else the stack's.
TEST(CoreDataOpeningTest, TheMainContextPostsOnTheStacksNotificationCentre) {
    // Runs once without a centre, when the stack must use its own, and once with one, when the
    // stack must use that one. The observer is added after the save, and deleteObject must post
    // the will-be-deleted notice with the clipping as its object.
    for (bool passCentre : {false, true}) {
        SCOPED_TRACE(passCentre ? "centre passed in" : "centre of the stack");
        ManualRunLoop runLoop;
        NotificationCenter application;
        CoreData stack(std::nullopt, CoreData::StoreType::InMemory, pasteboardModel(), runLoop,
                       passCentre ? &application : nullptr);
        EXPECT_EQ(&stack.notificationCenter() == &application, passCentre);
        auto clipping = PasteboardContents::createWithItems({}, *stack.managedObjectContext(),
                                                            dateFromSecondsSince1970(0));
        stack.managedObjectContext()->save();
        const void* told = nullptr;
        auto observer = stack.notificationCenter().addObserver(
            PasteboardContents::kWillBeDeletedNotification, nullptr,
            [&](const Notification& notification) { told = notification.object; });
        stack.deleteObject(clipping);
        EXPECT_EQ(told, clipping.get());
    }
}

class CoreDataSavingTest : public ::testing::Test {
  protected:
    TemporaryFolder temporary;
    std::string path = temporary.file("Quillbox.storedata");
    ManualRunLoop runLoop;
    CoreData stack{path, CoreData::StoreType::SQLite, memoModel(), runLoop};
    SecondConnection other{path};
    ObjectContext& context = *stack.managedObjectContext();
};

// The timer fires after 60 seconds of run-loop time, so at 59.9 nothing is saved and at 60.0 the
// first memo is. Another 60 saves the second. An interval of 0 removes the timer, so the third
// memo is still unsaved after 600 more.
TEST_F(CoreDataSavingTest, AutosaveSavesChangesAtEachIntervalUntilSwitchedOff) {
    stack.setAutosaveTimeInterval(60);
    ASSERT_NE(stack.autosaveTimer(), nullptr);
    EXPECT_EQ(stack.autosaveTimer()->interval(), 60);
    EXPECT_TRUE(stack.autosaveTimer()->repeats());

    addMemo(context, "one");
    runLoop.advance(59.9);
    EXPECT_EQ(other.savedMemos(), 0);
    runLoop.advance(0.1);
    EXPECT_EQ(other.savedMemos(), 1);
    EXPECT_FALSE(context.hasChanges());

    // Repeats.
    addMemo(context, "two");
    runLoop.advance(60);
    EXPECT_EQ(other.savedMemos(), 2);

    stack.setAutosaveTimeInterval(0);
    EXPECT_EQ(stack.autosaveTimer(), nullptr);
    EXPECT_EQ(stack.autosaveTimeInterval(), 0);
    addMemo(context, "three");
    runLoop.advance(600);
    EXPECT_EQ(other.savedMemos(), 2);
    EXPECT_TRUE(context.hasChanges());
}

// Setting 10 after 60 replaces the first timer. The save happens at 10, and only one pending item
// remains on the run loop.
TEST_F(CoreDataSavingTest, ANewIntervalReplacesTheOldTimer) {
    stack.setAutosaveTimeInterval(60);
    stack.setAutosaveTimeInterval(10);
    addMemo(context, "one");
    runLoop.advance(10);
    EXPECT_EQ(other.savedMemos(), 1);
    EXPECT_EQ(runLoop.pendingCount(), 1u) << "only one timer is left";
}

// A failed autosave keeps the changes and leaves the timer running, so the next firing, after
// acceptBoom, saves them.
TEST_F(CoreDataSavingTest, AFailedAutosaveKeepsTheChangesForTheNextFiring) {
    stack.setAutosaveTimeInterval(5);
    other.refuseBoom();
    addMemo(context, "boom");
    runLoop.advance(5);
    EXPECT_EQ(other.savedMemos(), 0);
    EXPECT_TRUE(context.hasChanges());
    EXPECT_NE(stack.autosaveTimer(), nullptr);

    other.acceptBoom();
    runLoop.advance(5);
    EXPECT_EQ(other.savedMemos(), 1);
    EXPECT_FALSE(context.hasChanges());
}

// Destroying the stack drops its timer from the run loop, so the pending count falls by exactly
// one.
TEST_F(CoreDataSavingTest, DestroyingTheStackStopsTheAutosaveTimer) {
    auto inMemory = std::make_unique<CoreData>(std::nullopt, CoreData::StoreType::InMemory,
                                               memoModel(), runLoop);
    inMemory->setAutosaveTimeInterval(1);
    std::size_t before = runLoop.pendingCount();
    inMemory.reset();
    EXPECT_EQ(runLoop.pendingCount(), before - 1);
    runLoop.advance(5);  // must not reach the destroyed stack (the sanitizer would tell)
}

// deleteObject saves at once: the second connection goes from 2 memos to 1, and the context has
// nothing left to save.
TEST_F(CoreDataSavingTest, DeleteObjectDeletesAndSavesAtOnce) {
    auto keep = addMemo(context, "keep");
    auto gone = addMemo(context, "gone");
    context.save();
    ASSERT_EQ(other.savedMemos(), 2);

    stack.deleteObject(gone);
    EXPECT_EQ(other.savedMemos(), 1);
    EXPECT_FALSE(context.hasChanges());
}

// The save inside deleteObject fails because of the refused "boom" memo. The failure does not
// escape, the memo stays marked deleted, and the file still holds 1. The later save commits both
// changes, giving 1 - 1 + 1 = 1.
TEST_F(CoreDataSavingTest, DeleteObjectKeepsADeletionWhoseSaveFailedForTheNextSave) {
    auto gone = addMemo(context, "gone");
    context.save();
    other.refuseBoom();
    addMemo(context, "boom");
    EXPECT_NO_THROW(stack.deleteObject(gone));
    EXPECT_TRUE(gone->isDeleted());
    EXPECT_EQ(other.savedMemos(), 1);

    other.acceptBoom();
    context.save();
    EXPECT_EQ(other.savedMemos(), 1) << "the deletion and the insertion were saved together";
}

}  // namespace
}  // namespace Quillbox::Test
