/*
 * Presents a stored clipping to the common core as its clipping type. Each item is wrapped in an
 * AppleClippingItem only when items() is called, and the dump is delegated to the clipping.
 */
#include "app/capture/AppleClipping.h"

#include "app/capture/AppleClippingItem.h"
#include "app/model/RichTextDecoding.h"
#include "tern/Assert.h"
#include "tern/data/DataList.h"

namespace Tern {

AppleClipping::AppleClipping(std::shared_ptr<Quillbox::PasteboardContents> contents)
    : contents_(std::move(contents)) {
    TERN_ASSERT(contents_ && "Contents must be defined", "Clipboard/Clipping/Apple/AppleClipping");
}

std::unique_ptr<DataList> AppleClipping::items() const {
    auto wrapper = contents_->itemsWrapper();
    auto items = wrapper ? wrapper->items() : Quillbox::PasteboardContentsItemsWrapper::ItemList{};
    // A missing items wrapper counts as no items, and no items gives null rather than an empty
    // list.
    if (items.empty()) {
        return nullptr;
    }
    auto list = std::make_unique<DataList>();
    for (auto& item : items) {
        list->push_back(std::make_unique<AppleClippingItem>(item, Quillbox::decodeRichText));
    }
    return list;
}

std::string AppleClipping::dump() const {
    return contents_->detailedDump();
}

}  // namespace Tern
