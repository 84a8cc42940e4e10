/*
 * Converts between pasteboard items and stored clippings: a test for the secret marker, extraction
 * of a non-empty item list into a new clipping, joining clippings' items for writing back, and
 * copies of an item cut down to chosen types. The functions take and return items; none of them
 * reads or writes a pasteboard itself.
 */
#include "app/capture/PasteboardTransfer.h"

#include "app/capture/ContentsTransformer.h"
#include "platform/Pasteboard.h"

namespace Quillbox {

bool isSecretContent(const std::vector<PasteboardItem>& items) {
    for (const auto& item : items) {
        // hasType is checked first so that only items carrying the marker have its data requested.
        // A single marked item makes the whole content secret.
        if (!item.hasType(kPasswordManagerHintType)) {
            continue;
        }
        auto data = item.data(kPasswordManagerHintType);
        if (data && stringViewOf(*data) == "secret") {
            return true;
        }
    }
    return false;
}

std::shared_ptr<PasteboardContents> extractContents(const std::vector<PasteboardItem>& items,
                                                    ObjectContext& context, Date now,
                                                    const PasteboardTypeSet& typesToAvoid) {
    // An empty item list yields no clipping rather than a clipping without items.
    if (items.empty()) {
        return nullptr;
    }
    return PasteboardContents::createWithItems(items, context, now, {}, typesToAvoid);
}

std::vector<PasteboardItem> pasteboardItemsOfContents(const PasteboardContents::List& contents,
                                                      ContentsTransformer* transformer) {
    std::vector<PasteboardItem> items;
    for (const auto& clipping : contents) {
        clipping->preserveAnyFaultsOfItemsDuring([&] {
            std::vector<PasteboardItem> own;
            // A transformer takes precedence over the stored items. A clipping with neither adds
            // nothing to the result.
            if (transformer) {
                own = transformer->pasteboardItems(*clipping);
            } else if (auto wrapper = clipping->itemsWrapper()) {
                own = wrapper->pasteboardItems();
            }
            items.insert(items.end(), std::make_move_iterator(own.begin()),
                         std::make_move_iterator(own.end()));
        });
    }
    return items;
}

PasteboardItem duplicateWithSelectedTypes(const PasteboardItem& item,
                                          const std::function<bool(std::string_view)>& accept) {
    PasteboardItem copy;
    for (auto& type : item.types()) {
        if (accept(type)) {
            auto data = item.data(type);
            // A type whose data is missing is kept with empty data, so the copy has exactly the
            // accepted types, in the item's order.
            copy.setData(type, data ? *data : ByteArray{});
        }
    }
    return copy;
}

PasteboardItem duplicateWithoutTypes(const PasteboardItem& item, const PasteboardTypeSet& types) {
    return duplicateWithSelectedTypes(
        item, [&](std::string_view type) { return types.find(type) == types.end(); });
}

}  // namespace Quillbox
