/*
 * Wraps one xcb connection. It opens the display and finds the root of the preferred screen,
 * interns and names atoms through a two-way cache, waits for events until a deadline, and reads
 * window properties in pieces under a byte limit. The atom caches are touched only while
 * atomsMutex_ is held, and server replies are awaited outside that lock. readProperty is a thin
 * entry point to appendProperty, which holds the piecewise reading and limit logic.
 */
#include "linux/x11/XcbConnection.h"

#include <poll.h>

#include <algorithm>

#include "tern/Error.h"

namespace Quillbox {

XcbConnection::XcbConnection(const char* displayName) {
    int screenNumber = 0;
    connection_ = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        // xcb_connect returns an object even on failure, and that object must still be released.
        // The message names the display asked for, else $DISPLAY, else "(unset)".
        xcb_disconnect(connection_);
        connection_ = nullptr;
        const char* name = displayName ? displayName : std::getenv("DISPLAY");
        throw Tern::Error("cannot open the X display " + std::string(name ? name : "(unset)"));
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps through the screens up to the number xcb_connect reported; with fewer screens it stops
    // early.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    root_ = screens.data->root;
}

XcbConnection::~XcbConnection() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

std::size_t XcbConnection::maximumRequestBytes() const {
    // xcb reports the limit in 4-byte units, so 65535 units means 262140 bytes.
    return static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4;
}

xcb_window_t XcbConnection::createHiddenWindow(std::uint32_t eventMask) {
    const xcb_window_t window = xcb_generate_id(connection_);
    // A 1×1 input-only child of the root that is never mapped; the flush sends the creation at
    // once.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &eventMask);
    xcb_flush(connection_);
    return window;
}

xcb_atom_t XcbConnection::atom(std::string_view name) {
    return atoms({std::string(name)}).front();
}

// Sends an intern request for every uncached name before waiting on any reply, so a batch costs
// one round trip. Replies are awaited with the lock released. A failed reply leaves XCB_NONE in
// that slot. The 0 flag has the server create atoms that do not exist yet.
std::vector<xcb_atom_t> XcbConnection::atoms(const std::vector<std::string>& names) {
    std::vector<xcb_atom_t> result(names.size(), XCB_NONE);
    std::vector<std::pair<std::size_t, xcb_intern_atom_cookie_t>> pending;
    {
        std::lock_guard lock(atomsMutex_);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto found = atomsByName_.find(names[i]);
            if (found != atomsByName_.end()) {
                result[i] = found->second;
            } else {
                pending.emplace_back(
                    i, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(names[i].size()),
                                       names[i].data()));
            }
        }
    }
    for (const auto& [index, cookie] : pending) {
        XcbPointer<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_, cookie, nullptr));
        if (reply) {
            result[index] = reply->atom;
            std::lock_guard lock(atomsMutex_);
            atomsByName_.emplace(names[index], reply->atom);
            namesByAtom_.emplace(reply->atom, names[index]);
        }
    }
    return result;
}

// Cache first, then the server; a failed lookup returns an empty string and is not cached.
std::string XcbConnection::atomName(xcb_atom_t atom) {
    {
        std::lock_guard lock(atomsMutex_);
        const auto found = namesByAtom_.find(atom);
        if (found != namesByAtom_.end()) {
            return found->second;
        }
    }
    XcbPointer<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply) {
        return {};
    }
    std::string name(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    std::lock_guard lock(atomsMutex_);
    namesByAtom_.emplace(atom, name);
    atomsByName_.emplace(name, atom);
    return name;
}

// Returns the next event, or nullptr when the connection has failed or the deadline has passed.
XcbEvent XcbConnection::waitForEvent(Deadline deadline) {
    for (;;) {
        if (XcbEvent event = pollForEvent()) {
            return event;
        }
        if (hasError()) {
            return nullptr;
        }
        // Rounding up means 0.4 ms left waits 1 ms instead of spinning with a zero time-out; the
        // 60 s cap keeps the value within an int.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return nullptr;
        }
        pollfd socket{fileDescriptor(), POLLIN, 0};
        ::poll(&socket, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
    }
}

std::optional<XcbConnection::Property> XcbConnection::readProperty(xcb_window_t window,
                                                                   xcb_atom_t property,
                                                                   std::size_t limit) {
    Property result;
    if (!appendProperty(window, property, limit, false, result)) {
        return std::nullopt;
    }
    return result;
}

// Appends to into.data, with limit counting the whole buffer, including what it held before. On
// any failure the buffer is cut back to its old size, so earlier data survives. With
// deleteWhenRead, the server deletes the property once a reply leaves no bytes after it.
bool XcbConnection::appendProperty(xcb_window_t window, xcb_atom_t property, std::size_t limit,
                                   bool deleteWhenRead, Property& into) {
    // Pieces of 16 MiB (the request counts 32-bit units): most values come in one reply.
    constexpr std::uint32_t kPieceUnits = 1 << 22;
    const std::size_t before = into.data.size();
    std::uint32_t offsetUnits = 0;
    for (;;) {
        XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, deleteWhenRead ? 1 : 0, window, property,
                             XCB_GET_PROPERTY_TYPE_ANY, offsetUnits, kPieceUnits),
            nullptr));
        // A type of XCB_NONE means the property does not exist.
        if (!reply || reply->type == XCB_NONE) {
            into.data.resize(before);
            return false;
        }
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
        // Adding bytes_after rejects an oversized value on the first reply, before any more of it
        // is fetched.
        if (into.data.size() + length + reply->bytes_after > limit) {
            into.data.resize(before);
            return false;
        }
        into.type = reply->type;
        into.format = reply->format;
        const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
        into.data.insert(into.data.end(), value, value + length);
        if (reply->bytes_after == 0) {
            return true;
        }
        // The offset is in 32-bit units: a full 16 MiB piece advances it by 4194304.
        offsetUnits += static_cast<std::uint32_t>(length / 4);
    }
}

}  // namespace Quillbox
