// TransformationManager: the temporary transformers that replace the history's contents
// transformer for one paste: the history's settings with plain text inverted, for the Option key
// held alone or the menu's paste as plain or rich text. The copies are bound to nothing; the
// caller owns them for the length of the paste.
//
// Lifetime: the contents transformer must outlive the manager. Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/transform/PasteboardContentsTransformer.h"

namespace Quillbox {

class TransformationManager {
  public:
    // The modifier flags that invert plain text for one paste: Option, in the stored encoding.
    static constexpr std::uint64_t kTextFormatFlags = 0x80000;
    // The modifier flags proper; the bits below them tell which of two keys (left or right) was
    // held and are not modifiers of their own.
    static constexpr std::uint64_t kDeviceIndependentFlagsMask = 0xffff0000;

    explicit TransformationManager(const PasteboardContentsTransformer& contentsTransformer)
        : contentsTransformer_(contentsTransformer) {}

    // A copy of the contents transformer with plain text inverted.
    std::unique_ptr<PasteboardContentsTransformer> tempTransformerForOppositeOfPTM() const;
    // That copy when `modifierFlags` hold Option and no other modifier, else none.
    std::unique_ptr<PasteboardContentsTransformer> tempTransformerForModifiers(
        std::uint64_t modifierFlags) const;

  private:
    const PasteboardContentsTransformer& contentsTransformer_;
};

}  // namespace Quillbox
