// UntransformedContents: the contents transformer that transforms nothing: every clipping is
// written with all of its items as stored, and nothing ever changes. It stands in until the text
// transformations exist.
#pragma once

#include "app/capture/ContentsTransformer.h"

namespace Quillbox {

class UntransformedContents final : public ContentsTransformer {
  public:
    bool hasTransformations() const override { return false; }
    std::vector<PasteboardItem> pasteboardItems(PasteboardContents& contents) override;
    void setChangeHandler(ChangeHandler) override {}
};

}  // namespace Quillbox
