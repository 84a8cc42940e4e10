// ContentsShortcutRegistry: what the core controller asks of the per-clipping shortcuts: to let go
// of a clipping's shortcut before the clipping is deleted. This base holds no shortcuts, so there
// is nothing to let go of; it stands in until the per-clipping shortcuts are set up (and during the
// launch-time deletion, which runs before they are).
#pragma once

namespace Quillbox {

class PasteboardContents;

class ContentsShortcutRegistry {
  public:
    virtual ~ContentsShortcutRegistry() = default;

    virtual void releaseShortcutOf(PasteboardContents&) {}
};

}  // namespace Quillbox
