/*
 * Implements the pasteboard on the X CLIPBOARD selection. Reading uses Reading, a connection and
 * hidden window with a SelectionReader; writing uses a SelectionOwner on a separate connection.
 * handle() receives XFixes owner-change notices: outside changes increase changeCount_ and reset
 * the Snapshot, while notices from our own writes are absorbed through pendingOwnAcquisitions_.
 * items() reads TARGETS once per change count and maps them with chooseTargets. It fetches a URI
 * list at once to split it into items and leaves other types to providers that read their target
 * on demand. writeItems() takes a server timestamp, gives all data to the owner, and keeps the
 * items so our own content reads back directly.
 */
#include "linux/x11/X11Pasteboard.h"

#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "linux/x11/ClipboardFormats.h"
#include "platform/MimeDataConversion.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// A target offered with password-manager content; when it is present, URI lists are not read at
// once.
constexpr char kPasswordManagerHint[] = "x-kde-passwordManagerHint";
constexpr char kFileURL[] = "public.file-url";
constexpr char kURL[] = "public.url";
// Data at least this large is not fetched again from an unchanged owner while a reader still
// holds the first copy (capture reads every copy twice, 0.3 s apart).
constexpr std::size_t kRememberedDataBytes = std::size_t{1} << 20;

}  // namespace

// The reading side: the connection, its window and what providers need after items were handed
// out.
struct X11Pasteboard::Reading {
    // Providers hold Reading only weakly, so one called after the pasteboard is gone returns no
    // data. The reader's handler forwards through otherEvents, which the pasteboard sets once it
    // is built and clears in its destructor; events arriving in between are dropped.
    Reading(const std::string& displayName, std::size_t limit, std::chrono::milliseconds timeout)
        : connection(displayName.empty() ? nullptr : displayName.c_str()),
          window(connection.createHiddenWindow(XCB_EVENT_MASK_PROPERTY_CHANGE)),
          clipboard(connection.atom("CLIPBOARD")),
          reader(connection, window, clipboard,
                 [this](const xcb_generic_event_t& event) {
                     if (otherEvents) {
                         otherEvents(event);
                     }
                 }),
          maximumTypeBytes(limit),
          timeout(timeout) {}

    XcbConnection connection;
    xcb_window_t window;
    xcb_atom_t clipboard;
    SelectionReader reader;
    std::size_t maximumTypeBytes;
    std::chrono::milliseconds timeout;
    // XFixes' base event code on this server; its selection notices arrive as this base plus
    // XCB_XFIXES_SELECTION_NOTIFY.
    std::uint8_t xfixesFirstEvent = 0;
    std::function<void(const xcb_generic_event_t&)> otherEvents;
};

// What is known of one outside content (one change count).
struct X11Pasteboard::Snapshot {
    std::int64_t changeCount = 0;
    xcb_timestamp_t ownerTime = XCB_CURRENT_TIME;
    // Set before TARGETS is read, even if the read then fails, so the owner is asked once per
    // change count.
    bool targetsRead = false;
    std::vector<std::string> targets;
    // Set when the owner did not answer: nothing more of this content is requested.
    bool ownerUnresponsive = false;
    // Large data already read, by target, while somebody holds it: the owner has not changed, so
    // it would send the same bytes again.
    std::map<std::string, std::weak_ptr<const ByteArray>> rememberedData;
};

X11Pasteboard::X11Pasteboard(Options options)
    : options_(std::move(options)),
      reading_(std::make_shared<Reading>(options_.displayName, options_.maximumTypeBytes,
                                         options_.readTimeout)),
      owner_(options_.displayName.empty() ? nullptr : options_.displayName.c_str(), "CLIPBOARD") {
    xcb_connection_t* c = reading_->connection.get();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    // Without XFixes no outside change would ever be seen, so construction fails.
    if (!xfixes || !xfixes->present) {
        throw Tern::Error("the X server has no XFixes extension");
    }
    reading_->xfixesFirstEvent = xfixes->first_event;
    // XFixes requires a client to state its version before its other requests, so this comes
    // before selecting selection input.
    XcbPointer<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    xcb_xfixes_select_selection_input(c, reading_->window, reading_->clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    XcbPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, reading_->clipboard), nullptr));
    // Recorded at startup so content that existed before any notice can still be read.
    currentOwner_ = owner ? owner->owner : XCB_NONE;
    // Installed last, once every member is ready, because from here on any event the reader passes
    // on reaches handle().
    reading_->otherEvents = [this](const xcb_generic_event_t& event) { handle(event); };
}

X11Pasteboard::~X11Pasteboard() {
    // Providers can keep Reading alive past this object, and without this its handler would call
    // into a destroyed pasteboard.
    reading_->otherEvents = nullptr;
}

int X11Pasteboard::fileDescriptor() const {
    return reading_->connection.fileDescriptor();
}

void X11Pasteboard::processEvents() {
    while (XcbEvent event = reading_->connection.pollForEvent()) {
        handle(*event);
    }
}

std::int64_t X11Pasteboard::changeCount() const {
    // Handles queued notices before answering so the count reflects changes already received;
    // handle() is const and updates mutable state.
    while (XcbEvent event = reading_->connection.pollForEvent()) {
        handle(*event);
    }
    return changeCount_;
}

void X11Pasteboard::handle(const xcb_generic_event_t& event) const {
    if ((event.response_type & 0x7F) != reading_->xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        return;
    }
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.selection != reading_->clipboard) {
        return;
    }
    // Each of our own acquisitions produces one notice and consumes one pending count, which never
    // goes below zero.
    if (notify.owner == owner_.window()) {
        pendingOwnAcquisitions_ = std::max(0, pendingOwnAcquisitions_ - 1);
        return;
    }
    if (pendingOwnAcquisitions_ > 0) {
        // A change from before our latest write, whose content that write replaced.
        return;
    }
    ++changeCount_;
    ownContent_ = false;
    ownItems_.clear();
    currentOwner_ = notify.owner;
    // Only a SetSelectionOwner notice carries an owner time; after a window destroy or client
    // close, CurrentTime is used.
    ownerTime_ = notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER
                     ? notify.selection_timestamp
                     : XCB_CURRENT_TIME;
    snapshot_.reset();
    if (onOwnerChange_) {
        onOwnerChange_();
    }
}

// A snapshot lasts for one change count. A new count starts a fresh one that keeps the owner's
// time, which every later read of that content is sent with.
std::shared_ptr<X11Pasteboard::Snapshot> X11Pasteboard::currentSnapshot() const {
    const std::int64_t count = changeCount();
    if (!snapshot_ || snapshot_->changeCount != count) {
        snapshot_ = std::make_shared<Snapshot>();
        snapshot_->changeCount = count;
        snapshot_->ownerTime = ownerTime_;
    }
    auto snapshot = snapshot_;
    if (!snapshot->targetsRead && currentOwner_ != XCB_NONE) {
        snapshot->targetsRead = true;
        XcbConnection& connection = reading_->connection;
        const auto result = reading_->reader.read(connection.atom("TARGETS"), snapshot->ownerTime,
                                                  reading_->maximumTypeBytes, reading_->timeout);
        if (result.status == SelectionReader::Result::Status::TimedOut) {
            snapshot->ownerUnresponsive = true;
        } else if (result.status == SelectionReader::Result::Status::Done) {
            // TARGETS is a list of 32-bit atoms; a trailing partial atom is ignored, and atoms
            // with no name are dropped.
            for (std::size_t at = 0; at + 4 <= result.data.size(); at += 4) {
                xcb_atom_t atom = XCB_NONE;
                std::memcpy(&atom, result.data.data() + at, 4);
                if (std::string name = connection.atomName(atom); !name.empty()) {
                    snapshot->targets.push_back(std::move(name));
                }
            }
        }
    }
    return snapshot;
}

std::vector<PasteboardItem> X11Pasteboard::items() const {
    changeCount();
    // Our own content comes back as written, without asking the X server.
    if (ownContent_) {
        return ownItems_;
    }
    const auto snapshot = currentSnapshot();
    if (snapshot->targets.empty()) {
        return {};
    }
    const auto& targets = snapshot->targets;
    const bool secret =
        std::find(targets.begin(), targets.end(), kPasswordManagerHint) != targets.end();
    const auto choices = chooseTargets(targets);

    // Each provider keeps the snapshot, so the owner time and rememberedData are those of the
    // change count its items came from. Once any read of that snapshot times out, all its
    // providers return null without asking again.
    const auto provide = [&](const TargetChoice& choice) -> PasteboardItem::DataProvider {
        return
            [weak = std::weak_ptr<Reading>(reading_), snapshot, choice]() -> PasteboardItem::Data {
                const auto reading = weak.lock();
                if (!reading || snapshot->ownerUnresponsive) {
                    return nullptr;
                }
                // Data of 1 MiB or more is remembered weakly: while a caller holds it, another
                // request returns the same bytes, and once it is released the target is read
                // again.
                auto& remembered = snapshot->rememberedData[choice.target];
                if (auto data = remembered.lock()) {
                    return data;
                }
                XcbConnection& connection = reading->connection;
                const auto result =
                    reading->reader.read(connection.atom(choice.target), snapshot->ownerTime,
                                         reading->maximumTypeBytes, reading->timeout);
                using Status = SelectionReader::Result::Status;
                if (result.status == Status::TimedOut) {
                    snapshot->ownerUnresponsive = true;
                }
                if (result.status != Status::Done) {
                    return nullptr;
                }
                // An owner asked for TEXT names the encoding it chose by the reply's type.
                const bool latin1 = choice.target == "TEXT" && result.type == XCB_ATOM_STRING;
                const auto format = latin1 ? MimeDataFormat::Latin1Text : choice.format;
                auto data = std::make_shared<const ByteArray>(
                    pasteboardDataFromMime(format, std::move(result.data)));
                if (data->size() >= kRememberedDataBytes) {
                    remembered = data;
                }
                return data;
            };
    };

    // A list of URIs is read at once, since how many items there are depends on it; never for
    // secret content.
    std::vector<std::string> uris;
    const auto uriChoice = std::find_if(choices.begin(), choices.end(), [](const auto& c) {
        return c.format == MimeDataFormat::UriList || c.format == MimeDataFormat::GnomeCopiedFiles;
    });
    if (!secret && uriChoice != choices.end()) {
        if (const auto data = provide(*uriChoice)()) {
            uris = urisFromMime(uriChoice->format, *data);
        }
    }

    // Every type goes on one item except URLs. The first URI gives the first item its file URL or
    // URL type, and each further URI becomes an item of its own. For example, three file URIs give
    // three items, the first of which also carries the other chosen types.
    std::vector<PasteboardItem> items(1);
    for (const TargetChoice& choice : choices) {
        const bool isURL = choice.pasteboardType == kFileURL || choice.pasteboardType == kURL;
        if (isURL && !uris.empty()) {
            // When both a file URL and a URL choice exist, only the first one fills the slot.
            if (!items.front().hasType(kFileURL) && !items.front().hasType(kURL)) {
                items.front().setData(isFileUri(uris.front()) ? kFileURL : kURL,
                                      byteArrayFromString(uris.front()));
            }
            continue;
        }
        items.front().setDataProvider(choice.pasteboardType, provide(choice));
    }
    for (std::size_t i = 1; i < uris.size(); ++i) {
        PasteboardItem item;
        item.setData(isFileUri(uris[i]) ? kFileURL : kURL, byteArrayFromString(uris[i]));
        items.push_back(std::move(item));
    }
    // A first item with no types means nothing readable was offered.
    if (items.front().empty()) {
        return {};
    }
    return items;
}

// The union of the items' types, keeping each first occurrence; calling items() may read TARGETS
// and a URI list from the owner.
std::vector<std::string> X11Pasteboard::types() const {
    std::vector<std::string> types;
    for (const PasteboardItem& item : items()) {
        for (std::string& type : item.types()) {
            if (std::find(types.begin(), types.end(), type) == types.end()) {
                types.push_back(std::move(type));
            }
        }
    }
    return types;
}

void X11Pasteboard::clearContents() {
    writeItems({});
}

// All data is produced by targetsForItems before ownership is taken, so the owner has everything
// at once.
bool X11Pasteboard::writeItems(std::vector<PasteboardItem> items) {
    std::vector<SelectionOwner::Target> targets;
    for (OfferedTarget& offered : targetsForItems(items)) {
        targets.push_back({std::move(offered.name), std::move(offered.data)});
    }
    // A real server time lets the owner compare it with request and clear times, which CurrentTime
    // would not allow.
    const auto time = reading_->reader.serverTime(reading_->timeout);
    if (!time) {
        return false;
    }
    // Notices already queued are handled before pendingOwnAcquisitions_ goes up, so an earlier
    // outside change is counted rather than taken for a notice from before this write.
    changeCount();
    if (!owner_.own(std::move(targets), *time)) {
        return false;
    }
    // The XFixes notice for this acquisition arrives later and is absorbed by this count instead
    // of counting as an outside change.
    ++pendingOwnAcquisitions_;
    ++changeCount_;
    ownContent_ = true;
    currentOwner_ = owner_.window();
    // Read back as written: every type's data was produced above, so the copies share it.
    ownItems_ = std::move(items);
    snapshot_.reset();
    return true;
}

bool X11Pasteboard::saveToClipboardManager(std::chrono::milliseconds timeout) {
    // Only while the latest content is our own and no outside owner has replaced it.
    return ownContent_ && owner_.saveToClipboardManager(timeout);
}

}  // namespace Quillbox
