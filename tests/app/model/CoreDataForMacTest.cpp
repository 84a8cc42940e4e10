/*
 * Tests how the desktop stack reports creation failures and how quitting and the save action deal
 * with a save that fails. The creation tests pass a recording exit function and an in-memory alert
 * presenter, so a fatal failure shows up as a recorded alert and status instead of ending the test
 * process. One test leaves out the exit function to check what the default one does. The quit
 * tests open the stack and a SecondConnection on the same file. After refuseBoom, adding a memo
 * titled "boom" makes each save fail with a presented error containing "the disk said no".
 * acceptBoom lets it through again, and savedMemos counts what reached the file.
 */
#include "app/model/CoreDataForMac.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "StoreStackFixtures.h"
#include "app/model/StoreStackError.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/MemoryAlertPresenter.h"

namespace Quillbox::Test {
namespace {

using Style = AlertPresenter::Style;

// Expected wording of the quit alert shown after a failed save, when the presenter did not handle
// the error.
const std::string kQuitMessage = "Could not save changes while quitting. Quit anyway?";
const std::string kQuitInformation =
    "Quitting now will lose any changes you have made since the last successful save";

class CoreDataForMacCreationTest : public ::testing::Test {
  protected:
    // A store path whose folder is a plain file, so that opening fails.
    std::string unopenablePath() {
        std::ofstream(temporary.file("Store")) << "not a folder";
        return temporary.file("Store/Quillbox.storedata");
    }

    TemporaryFolder temporary;
    ManualRunLoop runLoop;
    MemoryAlertPresenter alerts;
    std::vector<int> exits;
    // Stores each status instead of exiting, so a test can check the fatal path and keep running.
    CoreDataForMac::ExitFunction recordExit = [this](int status) { exits.push_back(status); };
};

TEST_F(CoreDataForMacCreationTest, OpensWithoutAlertsOrExit) {
    auto stack = CoreDataForMac::createAtURL(temporary.file("Quillbox.storedata"),
                                             CoreData::StoreType::SQLite, memoModel(), runLoop,
                                             alerts, nullptr, recordExit);
    ASSERT_NE(stack, nullptr);
    EXPECT_NE(stack->managedObjectContext(), nullptr);
    EXPECT_TRUE(alerts.alerts().empty());
    EXPECT_TRUE(exits.empty());
}

// With an error out-parameter, a failure is written into it and null is returned, with no alert
// and no exit. The description names the folder that is really a plain file.
TEST_F(CoreDataForMacCreationTest, AFailureGoesToTheErrorWhenOneIsGiven) {
    StoreStackError error;
    auto stack = CoreDataForMac::createAtURL(unopenablePath(), CoreData::StoreType::SQLite,
                                             memoModel(), runLoop, alerts, &error, recordExit);
    EXPECT_EQ(stack, nullptr);
    EXPECT_EQ(error.description(), "'" + temporary.file("Store") + "' is not a valid directory.");
    EXPECT_TRUE(alerts.alerts().empty());
    EXPECT_TRUE(exits.empty());
}

// Here the failure comes from passing no model. With no error out-parameter it becomes exactly one
// critical alert with a single OK button, followed by the exit function called once with 1.
TEST_F(CoreDataForMacCreationTest, AFailureWithoutAnErrorIsAFatalAlertAndExitStatusOne) {
    auto stack = CoreDataForMac::createAtURL(std::string(temporary.file("Quillbox.storedata")),
                                             CoreData::StoreType::SQLite, nullptr, runLoop, alerts,
                                             nullptr, recordExit);
    EXPECT_EQ(stack, nullptr);
    ASSERT_EQ(alerts.alerts().size(), 1u);
    const auto& alert = alerts.alerts()[0];
    EXPECT_EQ(alert.style, Style::Critical);
    EXPECT_EQ(alert.message, "This application has been corrupted.");
    EXPECT_EQ(alert.informativeText, "Obtain and run an uncorrupted copy of the application.");
    EXPECT_EQ(alert.buttonTitles, std::vector<std::string>{"OK"});
    EXPECT_EQ(exits, std::vector<int>{1});
}

// No exit function is passed, so the default runs. EXPECT_EXIT runs the block in a child process,
// which must end with status 1. An in-memory store with no model fails as in the previous test.
TEST(CoreDataForMacExitTest, TheDefaultExitEndsTheProcessWithStatusOne) {
    EXPECT_EXIT(
        {
            ManualRunLoop runLoop;
            MemoryAlertPresenter alerts;
            CoreDataForMac::createAtURL(std::nullopt, CoreData::StoreType::InMemory, nullptr,
                                        runLoop, alerts);
        },
        ::testing::ExitedWithCode(1), "");
}

class CoreDataForMacQuitTest : public ::testing::Test {
  protected:
    TemporaryFolder temporary;
    std::string path = temporary.file("Quillbox.storedata");
    ManualRunLoop runLoop;
    MemoryAlertPresenter alerts;
    // The stack is declared before the context reference, so it exists when that reference is
    // taken from it.
    CoreDataForMac stack{path, CoreData::StoreType::SQLite, memoModel(), runLoop, alerts};
    SecondConnection other{path};
    ObjectContext& context = *stack.managedObjectContext();
};

// With no pending changes nothing is saved or shown, and the reply is Now.
TEST_F(CoreDataForMacQuitTest, QuitsAtOnceWithNothingToSave) {
    EXPECT_EQ(stack.applicationShouldTerminate(), TerminateReply::Now);
    EXPECT_TRUE(alerts.alerts().empty());
    EXPECT_TRUE(alerts.presentedErrors().empty());
}

TEST_F(CoreDataForMacQuitTest, SavesTheChangesAndQuits) {
    addMemo(context, "unsaved");
    // The pending memo is saved during the quit request itself, so the second connection sees it
    // before the reply.
    EXPECT_EQ(stack.applicationShouldTerminate(), TerminateReply::Now);
    EXPECT_EQ(other.savedMemos(), 1);
    EXPECT_TRUE(alerts.alerts().empty());
}

// Every case presents the error first; answerPresentError sets whether that presentation handled
// it. If it did, the reply is Cancel with no alert; otherwise the chosen button decides. All cases
// run on one stack with one failing change, so each round adds exactly one presented error and at
// most one alert, which the running counters check.
TEST_F(CoreDataForMacQuitTest, AFailedSaveAsksTheUserOrLetsThePresenterDecide) {
    struct Case {
        const char* name;
        bool presenterHandles;
        // The button the user picks, or none when no alert should be shown.
        std::optional<std::string> choice;
        TerminateReply expected;
    };
    const Case cases[] = {
        {"the presenter handled the error", true, std::nullopt, TerminateReply::Cancel},
        {"the user cancels", false, "Cancel", TerminateReply::Cancel},
        {"the user quits anyway", false, "Quit anyway", TerminateReply::Now},
    };
    other.refuseBoom();
    addMemo(context, "boom");
    std::size_t alertsBefore = 0;
    std::size_t errorsBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.answerPresentError(c.presenterHandles);
        if (c.choice) {
            alerts.chooseButton(*c.choice);
        }
        EXPECT_EQ(stack.applicationShouldTerminate(), c.expected);

        ASSERT_EQ(alerts.presentedErrors().size(), errorsBefore + 1);
        EXPECT_NE(alerts.presentedErrors().back().find("the disk said no"), std::string::npos)
            << alerts.presentedErrors().back();
        ASSERT_EQ(alerts.alerts().size(), alertsBefore + (c.choice ? 1 : 0));
        if (c.choice) {
            const auto& alert = alerts.alerts().back();
            EXPECT_EQ(alert.message, kQuitMessage);
            EXPECT_EQ(alert.informativeText, kQuitInformation);
            EXPECT_EQ(alert.buttonTitles, (std::vector<std::string>{"Quit anyway", "Cancel"}));
        }
        alertsBefore = alerts.alerts().size();
        errorsBefore = alerts.presentedErrors().size();
        // Whatever was answered, the changes are still there to be saved.
        EXPECT_TRUE(context.hasChanges());
        EXPECT_EQ(other.savedMemos(), 0);
    }
}

// Cancelling leaves the failed change pending. Once the store accepts again, the next quit saves
// it and answers Now, and the alert count stays at the 1 from the first attempt.
TEST_F(CoreDataForMacQuitTest, AfterCancellingTheNextQuitSavesOnceTheStoreAcceptsAgain) {
    other.refuseBoom();
    addMemo(context, "boom");
    alerts.chooseButton("Cancel");
    ASSERT_EQ(stack.applicationShouldTerminate(), TerminateReply::Cancel);

    other.acceptBoom();
    EXPECT_EQ(stack.applicationShouldTerminate(), TerminateReply::Now);
    EXPECT_EQ(other.savedMemos(), 1);
    EXPECT_EQ(alerts.alerts().size(), 1u);
}

// On success saveAction saves quietly. On failure the count stays at the first memo's 1, the error
// is presented, and no quit alert appears.
TEST_F(CoreDataForMacQuitTest, SaveActionSavesOrPresentsTheFailure) {
    addMemo(context, "fine");
    stack.saveAction();
    EXPECT_EQ(other.savedMemos(), 1);
    EXPECT_TRUE(alerts.presentedErrors().empty());

    other.refuseBoom();
    addMemo(context, "boom");
    stack.saveAction();
    EXPECT_EQ(other.savedMemos(), 1);
    ASSERT_EQ(alerts.presentedErrors().size(), 1u);
    EXPECT_NE(alerts.presentedErrors()[0].find("the disk said no"), std::string::npos);
    EXPECT_TRUE(alerts.alerts().empty());
}

}  // namespace
}  // namespace Quillbox::Test
