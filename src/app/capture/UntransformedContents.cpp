/*
 * Returns a clipping's stored items unchanged, or no items when it has no items wrapper.
 */
#include "app/capture/UntransformedContents.h"

#include "app/model/PasteboardContents.h"

namespace Quillbox {

std::vector<PasteboardItem> UntransformedContents::pasteboardItems(PasteboardContents& contents) {
    auto wrapper = contents.itemsWrapper();
    return wrapper ? wrapper->pasteboardItems() : std::vector<PasteboardItem>{};
}

}  // namespace Quillbox
