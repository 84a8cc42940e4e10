/*
 * Checks an in-memory alert presenter driven by a script. Each chooseButton queues a button title.
 * Each runModal uses the next queued title, returns its index among the alert's buttons and
 * records the alert. Error presentation is scripted and recorded apart from alerts. A queued
 * answer with a ticked checkbox writes the alert's suppression key to the UserDefaults the
 * presenter was given.
 */
#include "platform/memory/MemoryAlertPresenter.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include "tern/Error.h"

namespace Quillbox {
namespace {

using Style = AlertPresenter::Style;

AlertPresenter::Alert question() {
    return {.style = Style::Warning,
            .message = "Really?",
            .informativeText = "Think twice.",
            .buttonTitles = {"Yes", "No", "Maybe"}};
}

TEST(MemoryAlertPresenterTest, AnswersTheScriptedButtonsInOrderThenTheDefault) {
    MemoryAlertPresenter alerts;
    alerts.chooseButton("Maybe");
    alerts.chooseButton("No");
    // "Maybe" is the third of Yes, No, Maybe, so the first answer is 2. "No" gives 1. With the
    // script used up, the third call falls back to the first button, 0.
    EXPECT_EQ(alerts.runModal(question()), 2u);
    EXPECT_EQ(alerts.runModal(question()), 1u);
    EXPECT_EQ(alerts.runModal(question()), 0u);

    ASSERT_EQ(alerts.alerts().size(), 3u);
    EXPECT_EQ(alerts.alerts()[0].message, "Really?");
    EXPECT_EQ(alerts.alerts()[0].informativeText, "Think twice.");
    EXPECT_EQ(alerts.alerts()[0].style, Style::Warning);
    EXPECT_EQ(alerts.alerts()[0].buttonTitles, (std::vector<std::string>{"Yes", "No", "Maybe"}));
}

TEST(MemoryAlertPresenterTest, AnAlertWithoutButtonsGetsOK) {
    MemoryAlertPresenter alerts;
    alerts.chooseButton("OK");
    // The alert lists no buttons, yet the queued "OK" is found at 0, so an alert without buttons
    // is treated as having one OK button, and is recorded that way.
    EXPECT_EQ(alerts.runModal({.style = Style::Critical, .message = "Broken."}), 0u);
    ASSERT_EQ(alerts.alerts().size(), 1u);
    EXPECT_EQ(alerts.alerts()[0].buttonTitles, std::vector<std::string>{"OK"});
    EXPECT_EQ(alerts.alerts()[0].style, Style::Critical);
}

TEST(MemoryAlertPresenterTest, AScriptedButtonTheAlertLacksIsAMistake) {
    MemoryAlertPresenter alerts;
    alerts.chooseButton("Cancel");
    // Queuing a title the alert does not offer ends the process with a message containing
    // "scripted button", so a stale script cannot pass quietly.
    EXPECT_DEATH(alerts.runModal(question()), "scripted button");
}

TEST(MemoryAlertPresenterTest, RecordsErrorsAndAnswersTheScriptedHandling) {
    MemoryAlertPresenter alerts;
    alerts.answerPresentError(true);
    EXPECT_TRUE(alerts.presentError(Tern::Error("first")));
    // The single queued answer of true goes to the first error. The second error, with nothing
    // queued, gets false.
    EXPECT_FALSE(alerts.presentError(Tern::Error("second")));
    EXPECT_EQ(alerts.presentedErrors(), (std::vector<std::string>{"first", "second"}));
    // Presented errors land only in presentedErrors, never among the recorded alerts.
    EXPECT_TRUE(alerts.alerts().empty());
}

}  // namespace
TEST(MemoryAlertPresenterTest, ATickedCheckboxStoresItsKey) {
    UserDefaults defaults;
    MemoryAlertPresenter alerts(&defaults);
    const AlertPresenter::Alert alert{.message = "Delete?",
                                      .buttonTitles = {"Delete", "Cancel"},
                                      .iconName = "NSTrashEmpty",
                                      .suppressionKey = "DontAsk"};
    alerts.chooseButton("Cancel");
    alerts.chooseButton("Delete", true);
    // The first queued answer, Cancel without a tick, returns 1 and leaves the key unset. The
    // second, Delete with the box ticked, returns 0 and stores true under the suppression key.
    EXPECT_EQ(alerts.runModal(alert), 1u);
    EXPECT_TRUE(defaults.objectForKey("DontAsk").isNull()) << "the box was not ticked";
    EXPECT_EQ(alerts.runModal(alert), 0u);
    EXPECT_TRUE(defaults.boolForKey("DontAsk"));
    EXPECT_EQ(alerts.alerts().back().iconName, "NSTrashEmpty");
}

}  // namespace Quillbox
