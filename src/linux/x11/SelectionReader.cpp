/*
 * Requests one target of a selection into a fixed property on our own window and waits for the
 * owner's SelectionNotify. It then reads the result whole or, for INCR, gathers the pieces the
 * owner writes each time the previous one is deleted. All waiting goes through waitFor(), which
 * passes every unrelated event to the otherEvents handler so the caller's event handling continues
 * during a read. serverTime() gets a timestamp from the PropertyNotify that a zero-length property
 * append produces.
 */
#include "linux/x11/SelectionReader.h"

#include <algorithm>
#include <cstring>

namespace Quillbox {
namespace {

std::uint8_t eventType(const xcb_generic_event_t& event) {
    return event.response_type & 0x7F;
}

}  // namespace

// The reply property and INCR are interned once, and every read of this reader uses the same
// property on `window`.
SelectionReader::SelectionReader(XcbConnection& connection, xcb_window_t window,
                                 xcb_atom_t selection, EventHandler otherEvents)
    : connection_(connection),
      window_(window),
      selection_(selection),
      property_(connection.atom("QUILLBOX_SELECTION")),
      incr_(connection.atom("INCR")),
      otherEvents_(std::move(otherEvents)) {}

// The deadline is fixed on entry, so unrelated events handed to otherEvents_ do not extend the
// wait.
XcbEvent SelectionReader::waitFor(const std::function<bool(const xcb_generic_event_t&)>& wanted,
                                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (XcbEvent event = connection_.waitForEvent(deadline)) {
        if (wanted(*event)) {
            return event;
        }
        otherEvents_(*event);
    }
    return nullptr;
}

std::optional<xcb_timestamp_t> SelectionReader::serverTime(std::chrono::milliseconds timeout) {
    const xcb_atom_t stamp = connection_.atom("QUILLBOX_TIMESTAMP");
    // Appending zero bytes leaves the property's value as it was but still produces a
    // PropertyNotify stamped with the server's time.
    xcb_change_property(connection_.get(), XCB_PROP_MODE_APPEND, window_, stamp, XCB_ATOM_STRING, 8,
                        0, nullptr);
    xcb_flush(connection_.get());
    const XcbEvent event = waitFor(
        [&](const xcb_generic_event_t& e) {
            if (eventType(e) != XCB_PROPERTY_NOTIFY) {
                return false;
            }
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            return notify.window == window_ && notify.atom == stamp;
        },
        timeout);
    if (!event) {
        return std::nullopt;
    }
    return reinterpret_cast<const xcb_property_notify_event_t&>(*event).time;
}

SelectionReader::Result SelectionReader::read(xcb_atom_t target, xcb_timestamp_t time,
                                              std::size_t limit,
                                              std::chrono::milliseconds timeout) {
    // Deleted first so that a value left over from an earlier or abandoned read cannot be taken
    // for this reply.
    xcb_delete_property(connection_.get(), window_, property_);
    xcb_convert_selection(connection_.get(), window_, selection_, target, property_, time);
    xcb_flush(connection_.get());
    const XcbEvent event = waitFor(
        [&](const xcb_generic_event_t& e) {
            if (eventType(e) != XCB_SELECTION_NOTIFY) {
                return false;
            }
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            // A late answer to an earlier request that timed out names another target or time.
            return notify.requestor == window_ && notify.selection == selection_ &&
                   notify.target == target && notify.time == time;
        },
        timeout);
    if (!event) {
        return {.status = Result::Status::TimedOut};
    }
    const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(*event);
    // Property None means the owner refused; the default Result is NoData.
    if (notify.property == XCB_NONE) {
        return {};
    }
    // Read and deleted in one request; deleting an INCR announcement asks for the first piece.
    XcbConnection::Property property;
    // When the property cannot be taken within `limit`, it is deleted explicitly and the answer is
    // NoData.
    if (!connection_.appendProperty(window_, property_, limit, true, property)) {
        xcb_delete_property(connection_.get(), window_, property_);
        xcb_flush(connection_.get());
        return {};
    }
    // An INCR reply carries its size as one 32-bit value; a malformed announcement leaves 0, which
    // only skips the reserve.
    if (property.type == incr_) {
        std::uint32_t announced = 0;
        if (property.format == 32 && property.data.size() >= 4) {
            std::memcpy(&announced, property.data.data(), 4);
        }
        return readIncrementally(announced, limit, timeout);
    }
    return {
        .status = Result::Status::Done, .type = property.type, .data = std::move(property.data)};
}

// Each NewValue notification on our property is one piece. appendProperty adds it to `gathered`
// and deletes it, which asks for the next piece. A piece that adds no bytes ends the transfer.
// `type` is taken from the last non-empty piece, so the empty end piece does not replace it.
SelectionReader::Result SelectionReader::readIncrementally(std::size_t announcedBytes,
                                                           std::size_t limit,
                                                           std::chrono::milliseconds timeout) {
    XcbConnection::Property gathered;
    // The reserve is capped at `limit`, so a large announcement cannot reserve more than would be
    // accepted.
    gathered.data.reserve(std::min(announcedBytes, limit));
    xcb_atom_t type = XCB_NONE;
    for (;;) {
        const XcbEvent event = waitFor(
            [&](const xcb_generic_event_t& e) {
                if (eventType(e) != XCB_PROPERTY_NOTIFY) {
                    return false;
                }
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                return notify.window == window_ && notify.atom == property_ &&
                       notify.state == XCB_PROPERTY_NEW_VALUE;
            },
            timeout);
        if (!event) {
            return {.status = Result::Status::TimedOut};
        }
        // Each piece is deleted as it is read, which asks the owner for the next one.
        const std::size_t before = gathered.data.size();
        if (!connection_.appendProperty(window_, property_, limit, true, gathered)) {
            // Too large: leave the owner to time out on a transfer nobody reads any more.
            xcb_delete_property(connection_.get(), window_, property_);
            xcb_flush(connection_.get());
            return {};
        }
        // With pieces of 1, 1 and 0.5 MiB, the fourth notification leaves the size at 2.5 MiB, and
        // the gathered data is returned as Done.
        if (gathered.data.size() == before) {
            return {.status = Result::Status::Done, .type = type, .data = std::move(gathered.data)};
        }
        type = gathered.type;
    }
}

}  // namespace Quillbox
