/*
 * Tests X11Workspace on its own Xvfb display, with the fixture playing both the window manager and
 * the applications. It creates hidden windows that carry WM_CLASS, _NET_WM_PID and
 * _GTK_APPLICATION_ID, and marks one active by setting _NET_ACTIVE_WINDOW on the root window. A
 * temporary folder holds a single desktop entry that is matched by StartupWMClass. The icon loader
 * returns the icon name as bytes, which shows which icon was looked up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "linux/x11/X11Workspace.h"
#include "support/XvfbDisplay.h"

namespace Quillbox::Testing {
namespace {

// Plays the window manager and the applications on a display of its own.
class X11WorkspaceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { display_ = new XvfbDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        // The folder is named after the process id, so concurrent runs keep separate folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("quillbox-apps-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        // StartupWMClass=notes-window is what ties the first case's window to this entry.
        std::ofstream(folder_ / "org.example.Notes.desktop")
            << "[Desktop Entry]\nType=Application\nName=Notes\nIcon=notes\n"
               "StartupWMClass=notes-window\n";
    }
    void TearDown() override {
        // The display is shared by the suite, so the active window is cleared for the next test,
        // which may expect none.
        setActive(XCB_NONE);
        std::filesystem::remove_all(folder_);
    }

    std::unique_ptr<X11Workspace> makeWorkspace() {
        return std::make_unique<X11Workspace>(X11Workspace::Options{
            .displayName = display_->name(),
            .applicationFolders = {folder_},
            .iconLoader = [](const std::string& name) { return byteArrayFromString(name); }});
    }
    xcb_window_t window(const std::string& wmClass, std::optional<std::uint32_t> pid,
                        const std::string& gtkId = "") {
        const xcb_window_t w = x_.createHiddenWindow(0);
        // WM_CLASS is the instance name and then the class name, each ending in NUL; e.g. "Plain"
        // gives 12 bytes.
        const std::string value = wmClass + '\0' + wmClass + '\0';
        xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                            8, static_cast<std::uint32_t>(value.size()), value.data());
        if (pid) {
            // &*pid is the address of the optional's value, passed as one 32-bit CARDINAL.
            xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, w, x_.atom("_NET_WM_PID"),
                                XCB_ATOM_CARDINAL, 32, 1, &*pid);
        }
        if (!gtkId.empty()) {
            xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, w, x_.atom("_GTK_APPLICATION_ID"),
                                x_.atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(gtkId.size()),
                                gtkId.data());
        }
        xcb_flush(x_.get());
        return w;
    }
    void setActive(xcb_window_t w) {
        if (w == XCB_NONE) {
            xcb_delete_property(x_.get(), x_.root(), x_.atom("_NET_ACTIVE_WINDOW"));
        } else {
            xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, x_.root(),
                                x_.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &w);
        }
        // A request with a reply is a round trip, so the server has applied the property change
        // before this returns.
        XcbPointer<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(x_.get(), xcb_get_input_focus(x_.get()), nullptr));
    }

    // The server has sent the change; this waits until it has reached the workspace's socket.
    static void waitForEvent(X11Workspace& workspace) {
        // The poll result is ignored: if the event never comes, the test fails on the expectations
        // that follow, after 2 s at most.
        pollfd p{workspace.fileDescriptor(), POLLIN, 0};
        ::poll(&p, 1, 2000);
    }

    static XvfbDisplay* display_;
    // Built per test from display_, which SetUpTestSuite has already set.
    XcbConnection x_{display_->name().c_str()};
    std::filesystem::path folder_;
};

XvfbDisplay* X11WorkspaceTest::display_ = nullptr;

TEST_F(X11WorkspaceTest, WithoutAWindowManagerNothingIsInFront) {
    // With no _NET_ACTIVE_WINDOW on the root, there is no frontmost application.
    EXPECT_EQ(makeWorkspace()->frontmostApplication(), std::nullopt);
}

TEST_F(X11WorkspaceTest, TheActiveWindowIsFollowedAndNamedByItsDesktopEntry) {
    auto workspace = makeWorkspace();
    std::vector<std::optional<RunningApplication>> announced;
    // The scoped connection disconnects the handler when the test returns.
    boost::signals2::scoped_connection connection = workspace->connectFrontmostApplicationChanged(
        [&](const std::optional<RunningApplication>& app) { announced.push_back(app); });

    const struct {
        xcb_window_t window;
        const char* bundleIdentifier;
        const char* name;
        std::int64_t pid;
    } cases[] = {
        // By StartupWMClass; the icon through the loader.
        {window("notes-window", 4242), "org.example.Notes", "Notes", 4242},
        // By the toolkit's application ID, without an entry: the ID itself.
        {window("whatever", 7, "org.example.Gtk"), "org.example.Gtk", "whatever", 7},
        // Nothing known but the class; the process from the X-Resource extension (ours).
        {window("Plain", std::nullopt), "Plain", "Plain", ::getpid()},
    };
    for (const auto& c : cases) {
        setActive(c.window);
        waitForEvent(*workspace);
        const auto front = workspace->frontmostApplication();
        ASSERT_TRUE(front.has_value()) << c.bundleIdentifier;
        EXPECT_EQ(front->bundleIdentifier, c.bundleIdentifier);
        EXPECT_EQ(front->localizedName, c.name);
        EXPECT_EQ(front->processIdentifier, c.pid);
        EXPECT_TRUE(front->frontmost);
    }
    // One announcement per activation; clearing the active window happens after this check.
    ASSERT_EQ(announced.size(), 3u);
    // The first case's icon came through the loader, named by the desktop entry.
    EXPECT_EQ(stringViewOf(announced[0]->icon), "notes");
    setActive(XCB_NONE);
    waitForEvent(*workspace);
    EXPECT_EQ(workspace->frontmostApplication(), std::nullopt);
}

}  // namespace
}  // namespace Quillbox::Testing
