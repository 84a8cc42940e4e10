// Tern::AppleClipping: a stored clipping (PasteboardContents) as the common core's clipping. It
// keeps the clipping alive; the clipping's context must outlive it.
#pragma once

#include <memory>

#include "app/model/PasteboardContents.h"
#include "tern/data/Clipping.h"

namespace Tern {

class AppleClipping final : public Clipping {
  public:
    // A null clipping is a programming error (asserted).
    explicit AppleClipping(std::shared_ptr<Quillbox::PasteboardContents> contents);

    // One AppleClippingItem per item, in order, reading rich text with decodeRichText
    // (RichTextDecoding.h); null when the clipping has no items.
    std::unique_ptr<DataList> items() const override;
    std::string dump() const override;

    const std::shared_ptr<Quillbox::PasteboardContents>& nativeObject() const { return contents_; }

  private:
    std::shared_ptr<Quillbox::PasteboardContents> contents_;
};

}  // namespace Tern
