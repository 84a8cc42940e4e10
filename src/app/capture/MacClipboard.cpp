/*
 * Adapts a Quillbox pasteboard to the core's Clipboard interface. The constructor routes the
 * monitor's poll callback into the two signals. read() turns the pasteboard's items into a
 * clipping that lives in a lazily created in-memory store. write() converts core data into
 * pasteboard items and hands them to writePasteboardItems(), which performs the write through the
 * monitor.
 */
#include "app/capture/MacClipboard.h"

#include <typeinfo>

#include "app/capture/AppleClipping.h"
#include "app/capture/AppleClippingItem.h"
#include "app/capture/PasteboardTransfer.h"
#include "app/model/CoreData.h"
#include "app/model/ItemContents.h"
#include "app/model/PasteboardModel.h"
#include "app/model/TextPasteboardItem.h"
#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"
#include "platform/Warning.h"
#include "tern/Assert.h"
#include "tern/data/DataList.h"
#include "tern/text/Text.h"

namespace Tern {

MacClipboard::MacClipboard(Quillbox::Pasteboard& pasteboard, Quillbox::TimeInterval pollInterval,
                           Quillbox::RunLoop& runLoop, Quillbox::PasteboardTypeSet typesToAvoid)
    : pasteboard_(pasteboard),
      typesToAvoid_(std::move(typesToAvoid)),
      runLoop_(runLoop),
      monitor_(runLoop) {
    monitor_.monitorPasteboard(pasteboard_, pollInterval,
                               [this](Quillbox::Pasteboard&, bool changed) {
                                   if (changed) {
                                       changeSignal(*this);
                                   }
                                   pollSignal(*this, changed);
                               });
}

MacClipboard::~MacClipboard() {
    // Polls are switched off in the destructor body, before any member is destroyed, so no tick
    // reaches a clipboard being torn down.
    monitor_.setOn(false);
}

void MacClipboard::availableDataTypes(DataTypeSet& types) const {
    for (const auto& item : pasteboard_.items()) {
        // Each item contributes one data class, derived from all its types together. The set
        // merges items of the same class.
        types.insert(Quillbox::dataClassOfItemTypes(item.types()));
    }
}

std::unique_ptr<Clipping> MacClipboard::read() {
    auto items = pasteboard_.items();
    // An empty pasteboard gives no clipping, and no store is created for it.
    if (items.empty()) {
        return nullptr;
    }
    // The store is created on the first non-empty read and reused by later reads, so their
    // clippings share one context.
    if (!scratchStore_) {
        scratchStore_ = std::make_unique<Quillbox::CoreData>(
            std::nullopt, Quillbox::CoreData::StoreType::InMemory, Quillbox::pasteboardModel(),
            runLoop_);
    }
    auto contents = Quillbox::extractContents(
        items, *scratchStore_->managedObjectContext(),
        Quillbox::dateFromSecondsSince1970(runLoop_.clock().now()), typesToAvoid_);
    return std::make_unique<AppleClipping>(std::move(contents));
}

bool MacClipboard::write(const DataList& data) {
    std::vector<Quillbox::PasteboardItem> items;
    for (const auto& element : data) {
        if (const auto* text = dynamic_cast<const Text*>(element.get())) {
            items.push_back(Quillbox::pasteboardItemWithText(*text));
        } else if (const auto* item = dynamic_cast<const AppleClippingItem*>(element.get())) {
            items.push_back(item->nativeObject()->pasteboardItemWithoutTypes({}));
        } else {
            const Data* unsupported = element.get();
            Quillbox::printWarning(std::string("Unsupported data type written to NSPasteboard: ") +
                                   (unsupported ? typeid(*unsupported).name() : "null"));
            TERN_ASSERT(!"Unsupported data type", "Clipboard/Mac/MacClipboard");
        }
    }
    return writePasteboardItems(std::move(items));
}

bool MacClipboard::writePasteboardItems(std::vector<Quillbox::PasteboardItem> items) {
    // The writing lambda runs inside monitor_.write, which is what keeps this change from being
    // reported. `items` is moved only when the lambda runs.
    return monitor_.write([&] { return pasteboard_.writeItems(std::move(items)); });
}

}  // namespace Tern
