// ContentsTransformer: what turns a clipping into the pasteboard items written for it: the text
// transformations the user switched on (plain text, case changes, prefixes...), or the clipping's
// own items when none is on. The history controller writes every clipping through one, and
// rewrites the pasteboard when its transformations change. The program's transformer is
// PasteboardContentsTransformer (app/transform).
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/PasteboardItem.h"

namespace Quillbox {

class PasteboardContents;

class ContentsTransformer {
  public:
    using ChangeHandler = std::function<void()>;

    virtual ~ContentsTransformer() = default;

    // Whether any transformation is on.
    virtual bool hasTransformations() const = 0;
    // The items to write for `contents`.
    virtual std::vector<PasteboardItem> pasteboardItems(PasteboardContents& contents) = 0;
    // Called after the transformations changed; replaces the previous handler.
    virtual void setChangeHandler(ChangeHandler handler) = 0;
    // Switches every transformation off, as at quit, so that the clipboard is left with the
    // clipping's own form. A transformer without settings has nothing to switch off.
    virtual void turnOffTransformations() {}
};

}  // namespace Quillbox
