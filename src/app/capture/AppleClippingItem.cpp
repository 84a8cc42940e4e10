/*
 * Presents a stored item to the common core as a clipping item, answering its text questions from
 * the item's types and data.
 */
#include "app/capture/AppleClippingItem.h"

#include "tern/Assert.h"
#include "tern/text/PlainText.h"
#include "tern/text/RichText.h"

namespace Tern {

AppleClippingItem::AppleClippingItem(std::shared_ptr<Quillbox::PasteboardContentsItem> item,
                                     Quillbox::RichTextDecoder decoder)
    : item_(std::move(item)), decoder_(std::move(decoder)) {
    TERN_ASSERT(item_ && "Item must be defined", "Clipboard/Clipping/Apple/AppleClippingItem");
}

bool AppleClippingItem::isText() const {
    return item_->isTextBasedItem();
}

std::unique_ptr<Text> AppleClippingItem::text() const {
    const auto& pairs = item_->typesAndData();
    // Rich text is tried first, with the decoder given at construction, so an item that has both
    // decodable formatting and a plain string yields the formatted text.
    if (auto rich = Quillbox::readRichText(pairs, decoder_)) {
        return std::make_unique<RichText>(std::move(*rich));
    }
    if (auto plain = Quillbox::readString(pairs)) {
        return PlainText::fromUTF8(*plain);
    }
    return nullptr;
}

}  // namespace Tern
