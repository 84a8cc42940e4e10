/*
 * Makes detached clipboard snapshots. createWithPasteboardContents reads an existing clipping's
 * items and hands them to createWithPasteboardItems. That function opens a private context from
 * the store coordinator and records a new clipping there. The snapshot keeps the context alive
 * beside the clipping, so the clipping lasts as long as the snapshot does.
 */
#include "app/capture/ClipboardContents.h"

#include "store/StoreCoordinator.h"
#include "tern/Error.h"

namespace Quillbox {

std::shared_ptr<ClipboardContents> ClipboardContents::createWithPasteboardItems(
    const std::vector<PasteboardItem>& items, StoreCoordinator& coordinator, Date now) {
    if (items.empty()) {
        return nullptr;
    }
    // The constructor is private, which rules out make_shared, so the object is made with new and
    // adopted by the shared_ptr.
    std::shared_ptr<ClipboardContents> snapshot(new ClipboardContents);
    try {
        // When opening the context throws, the snapshot is dropped and the caller gets null.
        snapshot->context_ = coordinator.newThreadContext();
    } catch (const Tern::Error&) {
        return nullptr;
    }
    // Every type: what is on the clipboard was already filtered when it was read.
    snapshot->contents_ =
        PasteboardContents::createWithItems(items, *snapshot->context_, now, {}, {});
    return snapshot;
}

std::shared_ptr<ClipboardContents> ClipboardContents::createWithPasteboardContents(
    PasteboardContents& contents, StoreCoordinator& coordinator) {
    auto wrapper = contents.itemsWrapper();
    if (!wrapper) {
        return nullptr;
    }
    std::vector<PasteboardItem> items;
    contents.preserveAnyFaultsOfItemsDuring([&] { items = wrapper->pasteboardItems(); });
    // A clipping without a creation date is recorded with a default Date.
    const auto created = contents.creationDate().value_or(Date{});
    auto snapshot = createWithPasteboardItems(items, coordinator, created);
    if (snapshot) {
        // The new clipping is created with the source's creation date as `now`; its last-use date
        // is copied afterwards, so both dates survive.
        snapshot->contents_->setLastUseDate(contents.lastUseDate());
    }
    return snapshot;
}

}  // namespace Quillbox
