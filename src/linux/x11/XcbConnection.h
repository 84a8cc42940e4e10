// XcbConnection: one connection to the X server through xcb, with the helpers every X11 class of
// the program needs: the root window, hidden windows of our own, atoms by name (cached), and
// waiting for the next event with a deadline.
//
// Errors: the constructor throws Tern::Error when the display cannot be opened. Later failures
// (the server going away) show as hasError() and as replies that do not come.
// Threads: xcb itself is thread-safe; the atom caches are guarded, so atom() and atomName() may be
// called from any thread. Events are read by one thread at a time, whoever owns the connection.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ByteArray.h"

namespace Quillbox {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
// What xcb hands out with malloc: replies and events.
template <typename T>
using XcbPointer = std::unique_ptr<T, FreeDeleter>;
using XcbEvent = XcbPointer<xcb_generic_event_t>;

class XcbConnection {
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Opens `displayName`, or $DISPLAY when null.
    explicit XcbConnection(const char* displayName = nullptr);
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }
    bool hasError() const { return xcb_connection_has_error(connection_) != 0; }
    // The largest request the server takes, in bytes.
    std::size_t maximumRequestBytes() const;

    // A new unmapped window, selecting `eventMask`. Destroyed with the connection.
    xcb_window_t createHiddenWindow(std::uint32_t eventMask);

    xcb_atom_t atom(std::string_view name);
    // Interns many names with one round trip.
    std::vector<xcb_atom_t> atoms(const std::vector<std::string>& names);
    // The name of `atom`; empty when the server knows none.
    std::string atomName(xcb_atom_t atom);

    // The next event, from xcb's queue or the socket; null when `deadline` passed first or the
    // connection broke.
    XcbEvent waitForEvent(Deadline deadline);
    // The next event already received, without waiting; null when there is none.
    XcbEvent pollForEvent() { return XcbEvent(xcb_poll_for_event(connection_)); }

    // The value of `property` on `window`, whatever its type, read in pieces so that large
    // values need no single huge reply. None when the window has no such property or the
    // reply did not come. `limit` bounds the bytes read: a longer value is not read at all.
    struct Property {
        xcb_atom_t type = XCB_NONE;
        std::uint8_t format = 0;
        ByteArray data;
    };
    std::optional<Property> readProperty(xcb_window_t window, xcb_atom_t property,
                                         std::size_t limit = SIZE_MAX);
    // Reads the value of `property` onto the end of `into.data`, setting `into`'s type and format,
    // so that the pieces of a transfer gather in one buffer. False, leaving `into.data` as it was,
    // when there is no such property, a reply did not come, or `into.data` would grow past
    // `limit`. With `deleteWhenRead` the server deletes the property as soon as it has been read
    // whole, in the same request: an owner sending pieces learns of it one round trip sooner.
    bool appendProperty(xcb_window_t window, xcb_atom_t property, std::size_t limit,
                        bool deleteWhenRead, Property& into);

  private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    std::mutex atomsMutex_;
    std::unordered_map<std::string, xcb_atom_t> atomsByName_;
    std::unordered_map<xcb_atom_t, std::string> namesByAtom_;
};

}  // namespace Quillbox
