// X11Workspace: the applications of an X11 session, as the window manager tells them through
// EWMH. The active window (_NET_ACTIVE_WINDOW on the root window) is cached and followed through
// property-change events, so that asking for the frontmost application, as every clipboard poll
// does, costs no round trip once its window is known.
//
// A window's application: the process from _NET_WM_PID, else from the X-Resource extension; the
// bundle identifier from the desktop-file ID where one is found (_GTK_APPLICATION_ID,
// _KDE_NET_WM_DESKTOP_FILE, or a desktop entry whose StartupWMClass or file name matches the
// window class), else the window class, else the process's name: never empty. The name and icon
// come from that desktop entry (DesktopEntry), else the window class names it.
//
// Without a window manager there is no active window and so no frontmost application.
//
// Errors: the constructor throws Tern::Error when the display cannot be opened.
// Threads: main thread only; the owner of the event loop watches fileDescriptor() and calls
// processEvents(), also each time before the loop sleeps: replies read on the way may have queued
// events that the socket no longer shows.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "linux/x11/XcbConnection.h"
#include "platform/Workspace.h"

namespace Quillbox {

class X11Workspace final : public Workspace {
  public:
    // PNG data of the icon that a desktop entry names (a theme name or a path); empty for none.
    using IconLoader = std::function<ByteArray(const std::string& iconName)>;

    struct Options {
        // $DISPLAY when empty.
        std::string displayName{};
        // The folders searched for desktop entries, most important first; the XDG data folders'
        // "applications" when empty.
        std::vector<std::filesystem::path> applicationFolders{};
        IconLoader iconLoader{};
    };

    explicit X11Workspace(Options options);

    std::optional<RunningApplication> frontmostApplication() const override;
    std::vector<RunningApplication> runningApplications() const override;
    bool activate(const RunningApplication& application) override;

    int fileDescriptor() const { return connection_.fileDescriptor(); }
    // Handles every event received, announcing a change of the frontmost application.
    void processEvents();

  private:
    std::optional<RunningApplication> applicationOfWindow(xcb_window_t window) const;
    std::optional<std::string> stringProperty(xcb_window_t window, xcb_atom_t property) const;
    std::int64_t processOf(xcb_window_t window) const;
    std::optional<std::filesystem::path> desktopEntryFor(const std::string& id,
                                                         const std::string& windowClass,
                                                         const std::string& instance) const;
    xcb_window_t readActiveWindow() const;
    std::vector<xcb_window_t> clientWindows() const;

    Options options_;
    mutable XcbConnection connection_;
    xcb_atom_t activeWindowAtom_, clientListAtom_, pidAtom_, gtkIdAtom_, kdeDesktopFileAtom_;
    ;
    xcb_window_t activeWindow_ = XCB_NONE;
    std::optional<RunningApplication> frontmost_;
    // Icons by name: loading one renders it, and the same few applications come to the front
    // again and again.
    mutable std::map<std::string, ByteArray> iconsByName_;
    // Built on first need; maps lower-case window classes and IDs to entries.
    mutable std::optional<std::map<std::string, std::filesystem::path>> entriesByClass_;
};

}  // namespace Quillbox
