/*
 * Makes the one-paste transformers: each is a fresh copy of the history transformer's settings
 * with only plain text flipped, so toggling it on the copy never reaches the history's handler or
 * bindings.
 */
#include "app/transform/TransformationManager.h"

namespace Quillbox {

std::unique_ptr<PasteboardContentsTransformer>
TransformationManager::tempTransformerForOppositeOfPTM() const {
    auto transformer = contentsTransformer_.copy();
    transformer->setStripsTextFormats(!transformer->stripsTextFormats());
    return transformer;
}

std::unique_ptr<PasteboardContentsTransformer> TransformationManager::tempTransformerForModifiers(
    std::uint64_t modifierFlags) const {
    // Masking drops the left-or-right bits, so either Option key passes; Option with another
    // modifier, or no Option, gives no copy.
    if ((modifierFlags & kDeviceIndependentFlagsMask) != kTextFormatFlags) {
        return nullptr;
    }
    return tempTransformerForOppositeOfPTM();
}

}  // namespace Quillbox
