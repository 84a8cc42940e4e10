// SelectionReader: asks the owner of an X selection for the data of one target and waits for it,
// the requestor's side of the ICCCM transfer: ConvertSelection at the owner's timestamp, the reply
// in a property of our window, INCR transfers in pieces for large data.
//
// Each wait for the owner (the reply, each INCR piece) ends after `timeout` without progress, so a
// large transfer may take longer as long as it keeps moving, and an owner that never answers costs
// one timeout. Data beyond `limit` bytes is not read: the answer is then no data, and the rest of
// an INCR transfer is abandoned.
//
// Events of the connection that are not part of the transfer go to `otherEvents`, in order.
// Lifetime: the connection must outlive the reader. Threads: the thread that reads the
// connection's events (the main thread).
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "linux/x11/XcbConnection.h"

namespace Quillbox {

class SelectionReader {
  public:
    using EventHandler = std::function<void(const xcb_generic_event_t& event)>;

    // `window` must select PropertyChangeMask.
    SelectionReader(XcbConnection& connection, xcb_window_t window, xcb_atom_t selection,
                    EventHandler otherEvents);

    struct Result {
        enum class Status {
            Done,
            // The owner refused, or its data was larger than the limit.
            NoData,
            // The owner did not answer in time.
            TimedOut,
        };
        Status status = Status::NoData;
        // The type the owner gave the data (such as STRING for a TEXT request).
        xcb_atom_t type = XCB_NONE;
        ByteArray data{};
    };
    Result read(xcb_atom_t target, xcb_timestamp_t time, std::size_t limit,
                std::chrono::milliseconds timeout);

    // The server's current time, learnt from a property change on our window; none when the
    // server did not answer within `timeout`.
    std::optional<xcb_timestamp_t> serverTime(std::chrono::milliseconds timeout);

  private:
    // Waits for the first event that `wanted` accepts, handing the others on; null on time-out.
    XcbEvent waitFor(const std::function<bool(const xcb_generic_event_t&)>& wanted,
                     std::chrono::milliseconds timeout);
    // After the owner's announcement of `announcedBytes` (a lower bound) was read and deleted.
    Result readIncrementally(std::size_t announcedBytes, std::size_t limit,
                             std::chrono::milliseconds timeout);

    XcbConnection& connection_;
    xcb_window_t window_;
    xcb_atom_t selection_;
    xcb_atom_t property_;
    xcb_atom_t incr_;
    EventHandler otherEvents_;
};

}  // namespace Quillbox
