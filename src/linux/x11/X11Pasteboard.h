// X11Pasteboard: the desktop's clipboard, the X11 CLIPBOARD selection, as a Pasteboard. It reads
// through xcb on a connection of its own (not a toolkit's clipboard, which merges and rewrites
// types and blocks), so that every target arrives as it is, read only when asked for.
//
// Changes: XFixes tells us of every change of owner; the change count rises by one for each change
// by another client and for each write of our own, counted from the events already received, so
// that asking for it costs no round trip. Whoever runs the event loop watches fileDescriptor() and
// calls processEvents(), also each time before the loop sleeps (replies read on the way may have
// queued events that the socket no longer shows); onOwnerChange then runs for every outside change
// (the program uses it to poll at once rather than at the next tick).
//
// Reading: the owner's TARGETS become the types of one item (see ClipboardFormats), except that a
// list of URIs becomes one item per URI ("public.file-url" for files, "public.url" for web
// addresses). Data is requested when a type is read, at the owner's timestamp; an owner that does
// not answer within the time-out makes the rest of that content unavailable; a type larger than
// the byte limit has no data. Large data is requested once per content while anybody holds it:
// a second read of the same owner's data gets the bytes already read. Secret content (the password
// managers' hint) is never read beyond its TARGETS and the hint itself.
//
// Writing: our content is served from a thread of its own (SelectionOwner) and read back from
// memory while we own the selection.
//
// Errors: the constructor throws Tern::Error when the display cannot be opened or has no XFixes.
// Lifetime: items handed out may outlive the pasteboard; their unread data is then missing.
// Threads: main thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "linux/x11/SelectionOwner.h"
#include "linux/x11/SelectionReader.h"
#include "platform/Pasteboard.h"

namespace Quillbox {

class X11Pasteboard final : public Pasteboard {
  public:
    static constexpr std::size_t kDefaultMaximumTypeBytes = std::size_t{256} << 20;

    struct Options {
        // $DISPLAY when empty.
        std::string displayName{};
        std::size_t maximumTypeBytes = kDefaultMaximumTypeBytes;
        std::chrono::milliseconds readTimeout{1000};
    };

    explicit X11Pasteboard(Options options);
    ~X11Pasteboard() override;

    const std::string& name() const override { return name_; }
    std::int64_t changeCount() const override;
    std::vector<PasteboardItem> items() const override;
    std::vector<std::string> types() const override;
    void clearContents() override;
    bool writeItems(std::vector<PasteboardItem> items) override;

    int fileDescriptor() const;
    // Handles the events received so far.
    void processEvents();
    void setOnOwnerChange(std::function<void()> onOwnerChange) {
        onOwnerChange_ = std::move(onOwnerChange);
    }

    // At quit: while we own the clipboard, hands its content to a clipboard manager if one runs.
    bool saveToClipboardManager(std::chrono::milliseconds timeout);

  private:
    struct Reading;
    struct Snapshot;

    void handle(const xcb_generic_event_t& event) const;
    std::shared_ptr<Snapshot> currentSnapshot() const;

    std::string name_ = "CLIPBOARD";
    Options options_;
    // Shared with the data providers of the items handed out.
    std::shared_ptr<Reading> reading_;
    SelectionOwner owner_;
    std::function<void()> onOwnerChange_;

    // Mutable: events are taken in whenever the count is asked for.
    mutable std::int64_t changeCount_ = 0;
    mutable xcb_window_t currentOwner_ = XCB_NONE;
    mutable xcb_timestamp_t ownerTime_ = XCB_CURRENT_TIME;
    // Our acquisitions whose owner-change event has not arrived yet; events before it are older.
    mutable int pendingOwnAcquisitions_ = 0;
    mutable bool ownContent_ = false;
    // Released as soon as another client takes the clipboard: it may be large.
    mutable std::vector<PasteboardItem> ownItems_;
    mutable std::shared_ptr<Snapshot> snapshot_;
};

}  // namespace Quillbox
