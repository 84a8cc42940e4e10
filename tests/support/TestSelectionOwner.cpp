/*
 * Acts as a clipboard owner on an X display through its own xcb connection. The constructor sets
 * window properties, maps target atoms to their data, claims CLIPBOARD, then starts a thread that
 * runs run(). run polls for events every 20 ms, records each requested target under mutex_, and
 * answers TARGETS or a known target. It answers by writing a property on the requestor's window
 * and then sending SelectionNotify. The destructor sets stopping_ under the lock and joins the
 * thread.
 */
#include "support/TestSelectionOwner.h"

#include <unistd.h>

namespace Quillbox::Testing {

// Members initialise in declaration order: connection_ comes first because window_ and clipboard_
// are created through it.
TestSelectionOwner::TestSelectionOwner(const std::string& display,
                                       std::vector<std::pair<std::string, std::string>> targets,
                                       Options options)
    : connection_(display.c_str()),
      window_(connection_.createHiddenWindow(XCB_EVENT_MASK_PROPERTY_CHANGE)),
      clipboard_(connection_.atom("CLIPBOARD")),
      options_(options) {
    if (!options_.windowClass.empty()) {
        // WM_CLASS holds two NUL-terminated strings, instance then class, so "x" gives 4 bytes.
        const std::string wmClass = options_.windowClass + '\0' + options_.windowClass + '\0';
        xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(wmClass.size()),
                            wmClass.data());
        // _NET_WM_PID is a single 32-bit CARDINAL holding this process's id.
        const auto pid = static_cast<std::uint32_t>(::getpid());
        xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window_,
                            connection_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    for (auto& [name, data] : targets) {
        const xcb_atom_t atom = connection_.atom(name);
        // order_ keeps the given order for the TARGETS reply, while data_ serves lookup by atom.
        order_.push_back(atom);
        data_[atom] = std::move(data);
    }
    // The flush sends the ownership claim to the server before the constructor returns, so a
    // reader started afterwards finds this owner.
    xcb_set_selection_owner(connection_.get(), window_, clipboard_, XCB_CURRENT_TIME);
    xcb_flush(connection_.get());
    // Started last, after data_ and order_ are filled; the thread reads them without the lock, and
    // nothing changes them afterwards.
    thread_ = std::thread([this] { run(); });
}

TestSelectionOwner::~TestSelectionOwner() {
    {
        std::lock_guard lock(mutex_);
        // The thread checks this flag once per pass, so the join waits at most about one 20 ms
        // poll plus any request being handled.
        stopping_ = true;
    }
    thread_.join();
}

std::vector<std::string> TestSelectionOwner::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void TestSelectionOwner::run() {
    const xcb_atom_t targetsAtom = connection_.atom("TARGETS");
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        const XcbEvent event = connection_.waitForEvent(std::chrono::steady_clock::now() +
                                                        std::chrono::milliseconds(20));
        // Masking with 0x7F clears the bit that marks events sent by SendEvent, so those requests
        // are handled as well.
        if (!event || (event->response_type & 0x7F) != XCB_SELECTION_REQUEST) {
            continue;
        }
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(*event);
        {
            std::lock_guard lock(mutex_);
            // Recorded before any answer, and also when answers is false, so tests can see
            // requests that got no reply.
            requests_.push_back(connection_.atomName(request.target));
        }
        // A silent owner writes nothing and sends no notify, so the requestor is left to time out.
        if (!options_.answers) {
            continue;
        }
        bool converted = true;
        if (request.target == targetsAtom) {
            // TARGETS comes first, then the given targets in their order, so targets text/plain
            // and UTF8_STRING give [TARGETS, text/plain, UTF8_STRING].
            std::vector<xcb_atom_t> atoms = {targetsAtom};
            atoms.insert(atoms.end(), order_.begin(), order_.end());
            xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, request.requestor,
                                request.property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(atoms.size()), atoms.data());
        } else if (const auto found = data_.find(request.target); found != data_.end()) {
            // The data goes in one property write of format 8, with the target itself as the
            // property type.
            xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, request.requestor,
                                request.property, request.target, 8,
                                static_cast<std::uint32_t>(found->second.size()),
                                found->second.data());
        } else {
            converted = false;
        }
        // A target with no data is refused by naming no property in the notify.
        notifyRequestor(connection_.get(), request, converted ? request.property : XCB_NONE);
    }
}

void TestSelectionOwner::notifyRequestor(xcb_connection_t* connection,
                                         const xcb_selection_request_event_t& request,
                                         xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    // An empty event mask sends the event to the client that created the requestor window, which
    // is the reader itself.
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(connection);
}

}  // namespace Quillbox::Testing
