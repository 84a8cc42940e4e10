/*
 * Serves one X selection from a background thread on a connection of its own. own() interns the
 * targets' names, publishes an immutable Content snapshot under mutex_ and claims the selection;
 * run() then polls the connection and an eventfd and sends each event through handle(). serve()
 * answers a SelectionRequest by filling the requestor's property via convert() or
 * convertMultiple() and then sending SelectionNotify. Data larger than pieceBytes_ is queued as an
 * INCR Transfer, which continueTransfer() advances each time the requestor deletes the property.
 * Content and the save flags are shared with the main thread under mutex_, transfers_ belongs to
 * the serving thread alone, and the main thread wakes that thread through the eventfd after each
 * change.
 */
#include "linux/x11/SelectionOwner.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace Quillbox {
namespace {

// A requestor that stops asking for the pieces of an INCR transfer for this long is gone.
constexpr auto kStalledTransfer = std::chrono::seconds(5);
// Upper bound for one INCR piece; the constructor also caps it at half the server's largest
// request, so a 256 KiB request limit gives 128 KiB pieces.
constexpr std::size_t kLargestPiece = 1 << 20;

// Clears the high bit X sets on events delivered by SendEvent, so forwarded events dispatch like
// real ones.
std::uint8_t eventType(const xcb_generic_event_t& event) {
    return event.response_type & 0x7F;
}

}  // namespace

// The serving thread is started last, after every atom and the eventfd exist, because run() uses
// them at once.
SelectionOwner::SelectionOwner(const char* displayName, const std::string& selectionName)
    : connection_(displayName),
      window_(connection_.createHiddenWindow(XCB_EVENT_MASK_PROPERTY_CHANGE)),
      pieceBytes_(std::min(kLargestPiece, connection_.maximumRequestBytes() / 2)) {
    // All names are interned in one call, and the results come back in the order of the names,
    // which the index assignments below rely on.
    const auto atoms = connection_.atoms({selectionName, "TARGETS", "TIMESTAMP", "MULTIPLE", "INCR",
                                          "ATOM_PAIR", "CLIPBOARD_MANAGER", "SAVE_TARGETS"});
    selection_ = atoms[0];
    atomTargets_ = atoms[1];
    atomTimestamp_ = atoms[2];
    atomMultiple_ = atoms[3];
    atomIncr_ = atoms[4];
    atomAtomPair_ = atoms[5];
    atomClipboardManager_ = atoms[6];
    atomSaveTargets_ = atoms[7];
    // Non-blocking, so run() can read it after every poll without blocking when no wake is
    // pending; several wakes in a row add to one counter and cost a single loop turn.
    wakeDescriptor_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

// The flag is set before waking so the thread sees it at its next loop check; joining before close
// keeps the thread from polling a closed descriptor.
SelectionOwner::~SelectionOwner() {
    stopping_ = true;
    wake();
    thread_.join();
    ::close(wakeDescriptor_);
}

// Only a non-zero counter matters; a failed write is ignored because the counter can only refuse a
// write when it is already readable.
void SelectionOwner::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeDescriptor_, &one, sizeof one);
}

// Content is never modified once published, so callers keep using the returned snapshot even after
// a later own() or a clear replaces content_.
std::shared_ptr<const SelectionOwner::Content> SelectionOwner::content() const {
    std::lock_guard lock(mutex_);
    return content_;
}

bool SelectionOwner::owns() const {
    return content() != nullptr;
}

bool SelectionOwner::own(std::vector<Target> targets, xcb_timestamp_t time) {
    std::vector<std::string> names;
    for (const Target& target : targets) {
        names.push_back(target.name);
    }
    const auto atoms = connection_.atoms(names);
    auto content = std::make_shared<Content>();
    content->time = time;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Names that fail to intern (XCB_NONE) are skipped, and a duplicate name keeps its first
        // target, since emplace does not overwrite and order grows only on insert.
        if (atoms[i] != XCB_NONE && content->targets.emplace(atoms[i], targets[i]).second) {
            content->order.push_back(atoms[i]);
        }
    }
    {
        // Published before SetSelectionOwner, so a request arriving right after the ownership
        // change already finds the content.
        std::lock_guard lock(mutex_);
        content_ = content;
    }
    // SetSelectionOwner has no reply, so ownership is checked by asking for the owner; the server
    // ignores the request when `time` is older than the selection's last change.
    xcb_set_selection_owner(connection_.get(), window_, selection_, time);
    XcbPointer<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection_.get(), xcb_get_selection_owner(connection_.get(), selection_), nullptr));
    const bool owned = reply && reply->owner == window_;
    if (!owned) {
        std::lock_guard lock(mutex_);
        // Drops only the content this call published, leaving alone a value the serving thread has
        // changed in the meantime.
        if (content_ == content) {
            content_ = nullptr;
        }
    }
    // The reply's wait may have taken events off the socket that the serving thread must see.
    wake();
    return owned;
}

// Converts CLIPBOARD_MANAGER to SAVE_TARGETS with a property on our window that lists the targets.
// The manager then requests each target from us, which the serving thread answers, and finally
// sends a SelectionNotify that handle() records. The flags are reset first so an answer to an
// earlier call cannot count.
bool SelectionOwner::saveToClipboardManager(std::chrono::milliseconds timeout) {
    const auto content = this->content();
    if (!content) {
        return false;
    }
    XcbPointer<xcb_get_selection_owner_reply_t> manager(xcb_get_selection_owner_reply(
        connection_.get(), xcb_get_selection_owner(connection_.get(), atomClipboardManager_),
        nullptr));
    if (!manager || manager->owner == XCB_NONE) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        saveAnswered_ = false;
        saveConfirmed_ = false;
    }
    // The targets to keep, as the manager reads them from the request's property.
    const xcb_atom_t property = connection_.atom("QUILLBOX_SAVE_TARGETS");
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window_, property, XCB_ATOM_ATOM,
                        32, static_cast<std::uint32_t>(content->order.size()),
                        content->order.data());
    xcb_convert_selection(connection_.get(), window_, atomClipboardManager_, atomSaveTargets_,
                          property, content->time);
    xcb_flush(connection_.get());
    wake();
    std::unique_lock lock(mutex_);
    // Returns the unconfirmed false after `timeout` without an answer; the predicate also covers
    // an answer that arrived before the wait began.
    saved_.wait_for(lock, timeout, [&] { return saveAnswered_; });
    return saveConfirmed_;
}

void SelectionOwner::run() {
    pollfd descriptors[2] = {{connection_.fileDescriptor(), POLLIN, 0},
                             {wakeDescriptor_, POLLIN, 0}};
    while (!stopping_) {
        // Queued events are drained first, because events already read off the socket during a
        // reply wait leave the descriptor not readable.
        while (XcbEvent event = connection_.pollForEvent()) {
            handle(*event);
        }
        xcb_flush(connection_.get());
        dropStalledTransfers();
        // A broken connection would wake poll at once for ever: wait for the stop alone then.
        const nfds_t count = connection_.hasError() ? 1 : 2;
        pollfd* watched = connection_.hasError() ? &descriptors[1] : descriptors;
        ::poll(watched, count, transfers_.empty() ? -1 : 1000);
        std::uint64_t drained = 0;
        [[maybe_unused]] const auto read = ::read(wakeDescriptor_, &drained, sizeof drained);
    }
}

void SelectionOwner::handle(const xcb_generic_event_t& event) {
    switch (eventType(event)) {
        case XCB_SELECTION_REQUEST:
            serve(reinterpret_cast<const xcb_selection_request_event_t&>(event));
            break;
        case XCB_SELECTION_CLEAR: {
            const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
            std::lock_guard lock(mutex_);
            // A clear from before our latest ownership concerns content already replaced.
            if (clear.selection == selection_ && content_ && clear.time >= content_->time) {
                content_ = nullptr;
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY:
            continueTransfer(reinterpret_cast<const xcb_property_notify_event_t&>(event));
            break;
        case XCB_SELECTION_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            // Only the answer to saveToClipboardManager() is expected here; a property of None
            // means the manager declined.
            if (notify.selection == atomClipboardManager_) {
                std::lock_guard lock(mutex_);
                saveAnswered_ = true;
                saveConfirmed_ = notify.property != XCB_NONE;
                saved_.notify_all();
            }
            break;
        }
        default:
            break;
    }
}

// Every request gets a SelectionNotify. Its property is None when there is no content, the
// selection differs, the request predates our ownership, or conversion failed. Requests at
// CurrentTime are accepted.
void SelectionOwner::serve(const xcb_selection_request_event_t& request) {
    const auto content = this->content();
    // Requestors older than the ICCCM leave the property out; the target then names it.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    bool converted = false;
    if (content && request.selection == selection_ &&
        (request.time == XCB_CURRENT_TIME || request.time >= content->time)) {
        converted = request.target == atomMultiple_
                        ? convertMultiple(*content, request.requestor, property)
                        : convert(*content, request.requestor, request.target, property);
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = converted ? property : XCB_NONE;
    // An empty event mask delivers the event to the client that created the requestor window,
    // whatever it selected.
    xcb_send_event(connection_.get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(connection_.get());
}

// TARGETS lists TARGETS, TIMESTAMP and MULTIPLE, then the content's targets in the order offered;
// TIMESTAMP gives the time ownership was taken. A known target with a null data pointer is
// refused.
bool SelectionOwner::convert(const Content& content, xcb_window_t requestor, xcb_atom_t target,
                             xcb_atom_t property) {
    xcb_connection_t* c = connection_.get();
    if (target == atomTargets_) {
        std::vector<xcb_atom_t> targets = {atomTargets_, atomTimestamp_, atomMultiple_};
        targets.insert(targets.end(), content.order.begin(), content.order.end());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(targets.size()), targets.data());
        return true;
    }
    if (target == atomTimestamp_) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1,
                            &content.time);
        return true;
    }
    const auto found = content.targets.find(target);
    if (found == content.targets.end() || !found->second.data) {
        return false;
    }
    const auto& data = found->second.data;
    // With 1 MiB pieces, a 1 MiB image goes in one property write, and 1 MiB plus one byte starts
    // INCR.
    if (data->size() <= pieceBytes_) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                            static_cast<std::uint32_t>(data->size()), data->data());
        return true;
    }
    // INCR: announce the size, then send a piece each time the requestor deletes the property.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selecting PropertyChange on the requestor's window is what lets this connection see the
    // deletions that drive continueTransfer().
    xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &mask);
    // The announcement is a single 32-bit value, so sizes above 4 GiB are clamped to the largest
    // value it can hold.
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(data->size(), UINT32_MAX));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, atomIncr_, 32, 1, &size);
    // A new transfer to the same window and property replaces any unfinished one, so a deletion is
    // never matched to old data.
    std::erase_if(transfers_, [&](const Transfer& t) {
        return t.requestor == requestor && t.property == property;
    });
    transfers_.push_back({requestor, property, target, data, 0, std::chrono::steady_clock::now()});
    return true;
}

bool SelectionOwner::convertMultiple(const Content& content, xcb_window_t requestor,
                                     xcb_atom_t property) {
    // The requestor's property holds (target, property) atom pairs and is read up to 64 KiB. Each
    // pair is converted into its own property, and the list is written back as ATOM_PAIR with None
    // for each pair that failed.
    auto pairs = connection_.readProperty(requestor, property, 64 * 1024);
    if (!pairs || pairs->format != 32) {
        return false;
    }
    std::vector<xcb_atom_t> atoms(pairs->data.size() / 4);
    std::memcpy(atoms.data(), pairs->data.data(), atoms.size() * 4);
    // The i + 1 bound skips an unpaired trailing atom, and a nested MULTIPLE is refused.
    for (std::size_t i = 0; i + 1 < atoms.size(); i += 2) {
        if (atoms[i] == atomMultiple_ || !convert(content, requestor, atoms[i], atoms[i + 1])) {
            atoms[i + 1] = XCB_NONE;
        }
    }
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, requestor, property,
                        atomAtomPair_, 32, static_cast<std::uint32_t>(atoms.size()), atoms.data());
    return true;
}

// Each deletion of a transfer's property sends the next piece. After the last data piece the
// offset equals the size, so the next deletion writes zero bytes, which ends the transfer. For
// example, 2.5 MiB in 1 MiB pieces goes as 1, 1, 0.5 and then 0 MiB.
void SelectionOwner::continueTransfer(const xcb_property_notify_event_t& notify) {
    if (notify.state != XCB_PROPERTY_DELETE) {
        return;
    }
    const auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const auto& t) {
        return t.requestor == notify.window && t.property == notify.atom;
    });
    if (transfer == transfers_.end()) {
        return;
    }
    const std::size_t length = std::min(pieceBytes_, transfer->data->size() - transfer->offset);
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, transfer->requestor,
                        transfer->property, transfer->type, 8, static_cast<std::uint32_t>(length),
                        transfer->data->data() + transfer->offset);
    xcb_flush(connection_.get());
    if (length == 0) {
        // The empty piece that ends the transfer has gone out.
        transfers_.erase(transfer);
        return;
    }
    transfer->offset += length;
    transfer->lastProgress = std::chrono::steady_clock::now();
}

// A transfer whose requestor has not deleted the property for more than five seconds is forgotten
// and gets no further pieces.
void SelectionOwner::dropStalledTransfers() {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(transfers_,
                  [&](const Transfer& t) { return now - t.lastProgress > kStalledTransfer; });
}

}  // namespace Quillbox
