// SelectionOwner: owns an X selection for the program and serves its content to other
// applications from a thread of its own, on a connection of its own, so that pasting elsewhere
// never waits for the main thread. It answers TARGETS, TIMESTAMP and MULTIPLE and every target of
// the content, sending data larger than one request in INCR pieces, until another client takes
// the selection.
//
// The content is handed over whole (every target's data already produced); the owner keeps it
// until the selection is lost or replaced.
//
// Errors: the constructor throws Tern::Error when the display cannot be opened.
// Threads: the public functions are for one thread (the main thread); the serving thread is
// internal and stops in the destructor.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "linux/x11/XcbConnection.h"

namespace Quillbox {

class SelectionOwner {
  public:
    struct Target {
        std::string name;
        std::shared_ptr<const ByteArray> data;
    };

    SelectionOwner(const char* displayName, const std::string& selectionName);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    // The window that owns the selection while we do.
    xcb_window_t window() const { return window_; }

    // Takes the selection at `time` (a server time) with `targets`. Answers whether we own it
    // afterwards; when not, the content is dropped.
    bool own(std::vector<Target> targets, xcb_timestamp_t time);
    // Whether we still hold content (no other client has taken the selection since).
    bool owns() const;

    // While we own the selection and a clipboard manager runs, asks it to take a copy of every
    // target (CLIPBOARD_MANAGER, SAVE_TARGETS) and serves it until it says it is done or
    // `timeout` passed. Answers whether the manager confirmed.
    bool saveToClipboardManager(std::chrono::milliseconds timeout);

    // Pieces of INCR transfers; data larger than this goes in pieces.
    std::size_t incrementalPieceBytes() const { return pieceBytes_; }

  private:
    struct Content {
        xcb_timestamp_t time = 0;
        std::map<xcb_atom_t, Target> targets;
        std::vector<xcb_atom_t> order;
    };
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        std::shared_ptr<const ByteArray> data;
        std::size_t offset;
        std::chrono::steady_clock::time_point lastProgress;
    };

    void run();
    void wake();
    void handle(const xcb_generic_event_t& event);
    void serve(const xcb_selection_request_event_t& request);
    // Puts one target into the requestor's property; false when it cannot be given.
    bool convert(const Content& content, xcb_window_t requestor, xcb_atom_t target,
                 xcb_atom_t property);
    bool convertMultiple(const Content& content, xcb_window_t requestor, xcb_atom_t property);
    void continueTransfer(const xcb_property_notify_event_t& notify);
    void dropStalledTransfers();
    std::shared_ptr<const Content> content() const;

    XcbConnection connection_;
    xcb_window_t window_;
    xcb_atom_t selection_;
    xcb_atom_t atomTargets_, atomTimestamp_, atomMultiple_, atomIncr_, atomAtomPair_,
        atomClipboardManager_, atomSaveTargets_;
    std::size_t pieceBytes_;

    mutable std::mutex mutex_;
    std::shared_ptr<const Content> content_;
    std::condition_variable saved_;
    bool saveAnswered_ = false;
    bool saveConfirmed_ = false;

    // Serving thread only.
    std::vector<Transfer> transfers_;

    int wakeDescriptor_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace Quillbox
