/*
 * Tests an in-memory workspace that holds a list of running applications. At most one of them is
 * frontmost, and every change of the frontmost application is announced through a boost signal.
 * The fixture's constructor connects an observer that records the new front application's name, or
 * "none", so each test can compare the sequence of announcements. Activation requests are recorded
 * whether or not they succeed.
 */
#include "platform/memory/MemoryWorkspace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/signals2/connection.hpp>
#include <string>

namespace Quillbox {
namespace {

using ::testing::ElementsAre;

RunningApplication app(std::string name, std::string bundleIdentifier, std::int64_t pid,
                       bool frontmost = false) {
    // Every test application carries the same four icon bytes; only name, identifier, pid and the
    // frontmost flag differ.
    return {std::move(name), std::move(bundleIdentifier), ByteArray{0x89, 'P', 'N', 'G'}, pid,
            frontmost};
}

class MemoryWorkspaceTest : public ::testing::Test {
  protected:
    MemoryWorkspaceTest()
        : connection(workspace.connectFrontmostApplicationChanged(
              [this](const std::optional<RunningApplication>& front) {
                  changes.push_back(front ? front->localizedName : "none");
              })) {}

    MemoryWorkspace workspace;
    std::vector<std::string> changes;
    // Declared after workspace because it is initialised from workspace in the constructor, and
    // members are built in declaration order. Being last, it is also destroyed first,
    // disconnecting before the workspace goes.
    boost::signals2::scoped_connection connection;
};

TEST_F(MemoryWorkspaceTest, StartsWithNothingRunning) {
    EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);
    EXPECT_TRUE(workspace.runningApplications().empty());
}

TEST_F(MemoryWorkspaceTest, SettingApplicationsMakesTheFlaggedOneFrontmostAndNotifies) {
    workspace.setRunningApplications({app("Editor", "org.gnome.TextEditor", 10, true),
                                      app("Terminal", "org.gnome.Terminal", 20)});
    ASSERT_TRUE(workspace.frontmostApplication());
    EXPECT_EQ(workspace.frontmostApplication()->bundleIdentifier, "org.gnome.TextEditor");
    EXPECT_EQ(workspace.runningApplications().size(), 2u);
    EXPECT_THAT(changes, ElementsAre("Editor"));

    // The same frontmost application again: no change to tell.
    workspace.setRunningApplications({app("Editor", "org.gnome.TextEditor", 10, true)});
    EXPECT_THAT(changes, ElementsAre("Editor"));
}

TEST_F(MemoryWorkspaceTest, OnlyOneApplicationIsFrontmost) {
    workspace.setRunningApplications(
        {app("First", "a", 1, true), app("Second", "b", 2, true), app("Third", "c", 3)});
    // When two applications claim to be frontmost, the first in the list wins: pid 1 is in front
    // and exactly one flag stays set.
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, 1);
    const auto running = workspace.runningApplications();
    EXPECT_EQ(std::count_if(running.begin(), running.end(),
                            [](const RunningApplication& a) { return a.frontmost; }),
              1);
}

TEST_F(MemoryWorkspaceTest, FrontmostChangesNotifyWithTheNewApplication) {
    workspace.setRunningApplications({app("Editor", "org.gnome.TextEditor", 10, true),
                                      app("Browser", "org.mozilla.firefox", 20)});
    workspace.setFrontmostApplication(20);
    EXPECT_TRUE(workspace.frontmostApplication()->frontmost);
    EXPECT_EQ(workspace.frontmostApplication()->localizedName, "Browser");
    workspace.setFrontmostApplication(20);  // unchanged
    workspace.setFrontmostApplication(std::nullopt);
    EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);
    // The frontmost application quits: nothing is in front any more.
    workspace.setFrontmostApplication(10);
    workspace.setRunningApplications({app("Browser", "org.mozilla.firefox", 20)});
    // Trace: the first list announces Editor, pid 20 gives Browser, the repeated 20 is silent,
    // nullopt gives none, 10 gives Editor again, and a list without Editor gives none.
    EXPECT_THAT(changes, ElementsAre("Editor", "Browser", "none", "Editor", "none"));
}

TEST_F(MemoryWorkspaceTest, ActivateRecordsRequestsAndBringsRunningApplicationsToTheFront) {
    const RunningApplication editor = app("Editor", "org.gnome.TextEditor", 10, true);
    const RunningApplication browser = app("Browser", "org.mozilla.firefox", 20);
    const RunningApplication gone = app("Gone", "org.example.Gone", 99);
    workspace.setRunningApplications({editor, browser});

    EXPECT_TRUE(workspace.activate(browser));
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, 20);
    EXPECT_TRUE(workspace.activate(browser));  // already in front: no new change
    // Activating an application that isn't running returns false and leaves the front alone, but
    // it is still recorded as the third request.
    EXPECT_FALSE(workspace.activate(gone));
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, 20);

    ASSERT_EQ(workspace.activationRequests().size(), 3u);
    EXPECT_EQ(workspace.activationRequests()[0], browser);
    EXPECT_EQ(workspace.activationRequests()[2], gone);
    // Only the first activation moved the front, so Browser is the single announcement after the
    // initial Editor.
    EXPECT_THAT(changes, ElementsAre("Editor", "Browser"));
}

TEST_F(MemoryWorkspaceTest, DisconnectedObserversHearNothing) {
    connection.disconnect();
    workspace.setRunningApplications({app("Editor", "org.gnome.TextEditor", 10, true)});
    EXPECT_TRUE(changes.empty());
}

using MemoryWorkspaceDeathTest = MemoryWorkspaceTest;

TEST_F(MemoryWorkspaceDeathTest, MakingAnApplicationThatDoesNotRunFrontmostIsAProgrammingError) {
    // Naming a pid that isn't running aborts; the expected text is matched against the assertion
    // message's function and file parts.
    EXPECT_DEATH(workspace.setFrontmostApplication(42),
                 "function setFrontmostApplication, file Platform/Memory/MemoryWorkspace");
}

}  // namespace
}  // namespace Quillbox
