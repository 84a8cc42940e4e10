/*
 * Implements the workspace queries over one xcb connection. The constructor interns the EWMH
 * atoms, listens for property changes on the root window and resolves the active window once;
 * after that, processEvents keeps activeWindow_ and frontmost_ current and announces each change.
 * applicationOfWindow is the one path that turns a window into a RunningApplication, and the
 * frontmost, running and activation queries all go through it or through clientWindows. It reads
 * the window's PID, WM_CLASS and desktop-file ID, then finds a desktop entry through
 * desktopEntryFor. The class index and the icon cache are filled on first need and kept for the
 * object's life.
 */
#include "linux/x11/X11Workspace.h"

#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/DesktopEntry.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
// which is undefined. Keys built with this make class and identifier matching case-insensitive.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips one trailing ".desktop", so "org.example.Editor.desktop" and "org.example.Editor" both
// give "org.example.Editor"; an ID without the ending comes back unchanged.
std::string withoutDesktopEnding(std::string id) {
    constexpr std::string_view ending = ".desktop";
    if (id.ends_with(ending)) {
        id.resize(id.size() - ending.size());
    }
    return id;
}

// Builds the search order, user folders first. XDG_DATA_HOME is used only when it is absolute,
// else $HOME/.local/share; then each absolute entry of XDG_DATA_DIRS, or the usual defaults when
// that variable is unset or empty.
std::vector<std::filesystem::path> xdgApplicationFolders() {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome == '/') {
        folders.emplace_back(std::filesystem::path(dataHome) / "applications");
    } else if (home && *home) {
        folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // Using <= lets the segment after the last colon be handled. For "/a::/b": end 2 gives "/a",
    // the empty segment at 3 is skipped, "/b" ends at 6, and start 7 ends the loop.
    while (start <= dirs.size()) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        if (end > start && dirs[start] == '/') {
            folders.emplace_back(std::filesystem::path(dirs.substr(start, end - start)) /
                                 "applications");
        }
        start = end + 1;
    }
    return folders;
}

}  // namespace

// connection_ reads options_.displayName, so options_ must stay declared before connection_ for it
// to be built first; an empty name passes nullptr, which makes xcb use $DISPLAY.
X11Workspace::X11Workspace(Options options)
    : options_(std::move(options)),
      connection_(options_.displayName.empty() ? nullptr : options_.displayName.c_str()) {
    if (options_.applicationFolders.empty()) {
        options_.applicationFolders = xdgApplicationFolders();
    }
    // The results come back in the order of the names, so the assignments below depend on this
    // list's order.
    const auto atoms = connection_.atoms({"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_WM_PID",
                                          "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"});
    activeWindowAtom_ = atoms[0];
    clientListAtom_ = atoms[1];
    pidAtom_ = atoms[2];
    gtkIdAtom_ = atoms[3];
    kdeDesktopFileAtom_ = atoms[4];
    // Root property changes are what deliver _NET_ACTIVE_WINDOW updates as PropertyNotify events
    // to processEvents.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_.get(), connection_.root(), XCB_CW_EVENT_MASK, &mask);
    // activeWindow_ is set first because applicationOfWindow compares against it to set the
    // frontmost flag.
    activeWindow_ = readActiveWindow();
    frontmost_ = applicationOfWindow(activeWindow_);
}

void X11Workspace::processEvents() {
    // Reading the new active window's properties may queue further events: go on until a pass
    // leaves none behind, since the event loop only sees what is still on the socket.
    for (;;) {
        bool activeChanged = false;
        while (XcbEvent event = connection_.pollForEvent()) {
            // Masking with 0x7F clears the bit that marks events sent by another client, so those
            // are matched too; every other kind of event is dropped.
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
                continue;
            }
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
            activeChanged = activeChanged || (notify.window == connection_.root() &&
                                              notify.atom == activeWindowAtom_);
        }
        if (!activeChanged) {
            return;
        }
        const xcb_window_t active = readActiveWindow();
        // The window is the same, but reading the property may have queued more events, so the
        // loop drains again rather than returning.
        if (active == activeWindow_) {
            continue;
        }
        activeWindow_ = active;
        auto application = applicationOfWindow(active);
        // Moving between windows of one application that resolve to an equal RunningApplication
        // announces nothing.
        if (application != frontmost_) {
            frontmost_ = std::move(application);
            notifyFrontmostApplicationChanged(frontmost_);
        }
    }
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const {
    // Takes in pending events first, so the answer is current; when nothing changed, the cached
    // value is returned with no round trip.
    const_cast<X11Workspace*>(this)->processEvents();
    return frontmost_;
}

xcb_window_t X11Workspace::readActiveWindow() const {
    const auto property = connection_.readProperty(connection_.root(), activeWindowAtom_, 64);
    // An unset property (for example with no window manager), another format or fewer than 4 bytes
    // all mean no active window; otherwise the first 32-bit value is the window.
    if (!property || property->format != 32 || property->data.size() < 4) {
        return XCB_NONE;
    }
    xcb_window_t window = XCB_NONE;
    std::memcpy(&window, property->data.data(), 4);
    return window;
}

std::vector<xcb_window_t> X11Workspace::clientWindows() const {
    // The list is capped at 1 MiB; a longer list fails to read and gives no windows. Trailing
    // bytes short of a whole window are ignored.
    const auto property = connection_.readProperty(connection_.root(), clientListAtom_, 1 << 20);
    std::vector<xcb_window_t> windows;
    if (property && property->format == 32) {
        windows.resize(property->data.size() / 4);
        std::memcpy(windows.data(), property->data.data(), windows.size() * 4);
    }
    return windows;
}

std::optional<std::string> X11Workspace::stringProperty(xcb_window_t window,
                                                        xcb_atom_t property) const {
    // Only 8-bit data up to 64 KiB counts as a string; a missing, larger or differently formatted
    // property gives nullopt.
    auto value = connection_.readProperty(window, property, 64 * 1024);
    if (!value || value->format != 8) {
        return std::nullopt;
    }
    return std::string(stringViewOf(value->data));
}

// Returns the PID, or 0 when neither the property nor the server can tell it.
std::int64_t X11Workspace::processOf(xcb_window_t window) const {
    if (const auto pid = connection_.readProperty(window, pidAtom_, 64);
        pid && pid->format == 32 && pid->data.size() >= 4) {
        std::uint32_t value = 0;
        std::memcpy(&value, pid->data.data(), 4);
        return value;
    }
    // Not every client sets _NET_WM_PID; the server knows the process of local clients.
    xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    // Asks the server for the local PID of the client that created the window; this works only for
    // clients on the same machine.
    XcbPointer<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(
        connection_.get(), xcb_res_query_client_ids(connection_.get(), 1, &wanted), nullptr));
    if (!reply) {
        return 0;
    }
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        if (it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID &&
            xcb_res_client_id_value_value_length(it.data) >= 1) {
            return *xcb_res_client_id_value_value(it.data);
        }
    }
    return 0;
}

// First looks for the ID's file in folder order, so the most important folder that has it wins.
// Otherwise it matches the window class and instance against the index.
std::optional<std::filesystem::path> X11Workspace::desktopEntryFor(
    const std::string& id, const std::string& windowClass, const std::string& instance) const {
    if (!id.empty()) {
        const std::string file = withoutDesktopEnding(id) + ".desktop";
        for (const auto& folder : options_.applicationFolders) {
            std::error_code error;
            // The error_code overload keeps a missing or unreadable folder from throwing.
            if (std::filesystem::is_regular_file(folder / file, error)) {
                return folder / file;
            }
        }
    }
    // Built once and never refreshed, so entries installed later are not seen by this object.
    if (!entriesByClass_) {
        entriesByClass_.emplace();
        // Earlier folders win: a user's own entry hides the system's.
        for (auto folder = options_.applicationFolders.rbegin();
             folder != options_.applicationFolders.rend(); ++folder) {
            std::error_code error;
            // A folder that cannot be read, or an error part-way through, ends that folder's walk
            // quietly.
            for (std::filesystem::recursive_directory_iterator it(*folder, error), end;
                 !error && it != end; it.increment(error)) {
                if (it->path().extension() != ".desktop") {
                    continue;
                }
                (*entriesByClass_)[lowercase(DesktopEntry::bundleIdentifier(it->path()))] =
                    it->path();
                try {
                    const auto entry = DesktopEntry::read(it->path());
                    if (auto wmClass = entry.string("StartupWMClass")) {
                        (*entriesByClass_)["wmclass:" + lowercase(*wmClass)] = it->path();
                    }
                } catch (const Tern::Error&) {
                    // Not a desktop entry we can read: no class to match.
                }
            }
        }
    }
    // StartupWMClass matches win over file-name matches, and the class over the instance. Class
    // "Editor" with instance "editor-main" tries "wmclass:editor", "wmclass:editor-main", "editor"
    // and "editor-main", in that order.
    for (const std::string& key :
         {"wmclass:" + lowercase(windowClass), "wmclass:" + lowercase(instance),
          lowercase(windowClass), lowercase(instance)}) {
        if (const auto found = entriesByClass_->find(key); found != entriesByClass_->end()) {
            return found->second;
        }
    }
    return std::nullopt;
}

std::optional<RunningApplication> X11Workspace::applicationOfWindow(xcb_window_t window) const {
    if (window == XCB_NONE) {
        return std::nullopt;
    }
    RunningApplication application;
    application.processIdentifier = processOf(window);
    application.frontmost = window == activeWindow_;
    std::string instance;
    std::string windowClass;
    if (const auto wmClass = stringProperty(window, XCB_ATOM_WM_CLASS)) {
        // Two strings, each ending in NUL: the instance, then the class.
        const auto split = wmClass->find('\0');
        instance = wmClass->substr(0, split);
        if (split != std::string::npos) {
            windowClass = wmClass->substr(split + 1);
            windowClass = windowClass.substr(0, windowClass.find('\0'));
        }
    }
    // The GTK application ID is preferred; the KDE desktop file is read only when the GTK ID is
    // absent or empty.
    std::string id = stringProperty(window, gtkIdAtom_).value_or("");
    if (id.empty()) {
        id = stringProperty(window, kdeDesktopFileAtom_).value_or("");
    }
    if (const auto path = desktopEntryFor(id, windowClass, instance)) {
        application.bundleIdentifier = DesktopEntry::bundleIdentifier(*path);
        try {
            const auto entry = DesktopEntry::read(*path);
            application.localizedName = entry.name();
            if (options_.iconLoader && !entry.iconName().empty()) {
                // try_emplace inserts an empty entry on first sight, so the loader runs once per
                // icon name. An empty result is cached as well and is not retried.
                auto [icon, isNew] = iconsByName_.try_emplace(entry.iconName());
                if (isNew) {
                    icon->second = options_.iconLoader(entry.iconName());
                }
                application.icon = icon->second;
            }
        } catch (const Tern::Error&) {
            // The entry went away or is broken: the identifier alone still tells the application.
        }
    }
    // Fallback order: desktop-file ID, then window class, then instance.
    if (application.bundleIdentifier.empty()) {
        application.bundleIdentifier = !id.empty()            ? withoutDesktopEnding(id)
                                       : !windowClass.empty() ? windowClass
                                                              : instance;
    }
    if (application.bundleIdentifier.empty() && application.processIdentifier > 0) {
        // If the process is gone or the file cannot be opened, getline fails and the identifier
        // stays empty, which ends in "unknown".
        std::ifstream comm("/proc/" + std::to_string(application.processIdentifier) + "/comm");
        std::getline(comm, application.bundleIdentifier);
    }
    if (application.bundleIdentifier.empty()) {
        application.bundleIdentifier = "unknown";
    }
    // Without a desktop-entry name, the window class names the application, else its identifier.
    if (application.localizedName.empty()) {
        application.localizedName =
            !windowClass.empty() ? windowClass : application.bundleIdentifier;
    }
    return application;
}

// One entry per pair of PID and bundle identifier, so the windows of one application collapse. The
// first window in client-list order supplies that entry's fields.
std::vector<RunningApplication> X11Workspace::runningApplications() const {
    std::vector<RunningApplication> applications;
    for (const xcb_window_t window : clientWindows()) {
        auto application = applicationOfWindow(window);
        if (!application) {
            continue;
        }
        const bool known = std::any_of(applications.begin(), applications.end(), [&](auto& a) {
            return a.processIdentifier == application->processIdentifier &&
                   a.bundleIdentifier == application->bundleIdentifier;
        });
        if (!known) {
            applications.push_back(std::move(*application));
        }
    }
    return applications;
}

// Targets the first client window whose process matches. The request is sent to the root with the
// substructure masks, where EWMH clients send it for the window manager. True means only that the
// request was sent, not that the window manager acted on it.
bool X11Workspace::activate(const RunningApplication& application) {
    for (const xcb_window_t window : clientWindows()) {
        if (processOf(window) != application.processIdentifier) {
            continue;
        }
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = activeWindowAtom_;
        message.data.data32[0] = 2;  // a request from a pager or similar tool
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_.get(), 0, connection_.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        // Flushed at once, since nothing else may send pending requests soon.
        xcb_flush(connection_.get());
        return true;
    }
    return false;
}

}  // namespace Quillbox
