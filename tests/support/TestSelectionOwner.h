// TestSelectionOwner: another application, as the tests need it: it takes the CLIPBOARD selection
// with the targets it is given and answers requests for them from a thread of its own (no INCR:
// keep data below the server's request size), or never answers when told so. It records every
// target it was asked for, so that tests can check what a reader requested.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "linux/x11/XcbConnection.h"

namespace Quillbox::Testing {

class TestSelectionOwner {
  public:
    struct Options {
        bool answers = true;
        // When not empty, the window's WM_CLASS (instance and class alike) and _NET_WM_PID, as an
        // application's window has them.
        std::string windowClass{};
    };

    // Tells the requestor that its request was answered in `property` (XCB_NONE: refused), as every
    // owner must do once it has written its answer.
    static void notifyRequestor(xcb_connection_t* connection,
                                const xcb_selection_request_event_t& request, xcb_atom_t property);

    TestSelectionOwner(const std::string& display,
                       std::vector<std::pair<std::string, std::string>> targets, Options options);
    ~TestSelectionOwner();

    // The targets requested so far, in order.
    std::vector<std::string> requests() const;
    xcb_window_t window() const { return window_; }

  private:
    void run();

    XcbConnection connection_;
    xcb_window_t window_;
    xcb_atom_t clipboard_;
    std::map<xcb_atom_t, std::string> data_;
    std::vector<xcb_atom_t> order_;
    Options options_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace Quillbox::Testing
