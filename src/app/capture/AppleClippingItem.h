// Tern::AppleClippingItem: a stored item (PasteboardContentsItem) as the common core's clipping
// item. It keeps the item alive; the item's context must outlive it.
#pragma once

#include <memory>

#include "app/model/PasteboardContentsItem.h"
#include "app/model/RichTextDecoder.h"
#include "tern/data/ClippingItem.h"

namespace Tern {

class AppleClippingItem final : public ClippingItem {
  public:
    // A null item is a programming error (asserted).
    explicit AppleClippingItem(std::shared_ptr<Quillbox::PasteboardContentsItem> item,
                               Quillbox::RichTextDecoder decoder = {});

    bool isText() const override;
    // Rich text when the item has formatting that decodes (readRichText), else its plain string,
    // else null.
    std::unique_ptr<Text> text() const override;

    const std::shared_ptr<Quillbox::PasteboardContentsItem>& nativeObject() const { return item_; }

  private:
    std::shared_ptr<Quillbox::PasteboardContentsItem> item_;
    Quillbox::RichTextDecoder decoder_;
};

}  // namespace Tern
