// ClipboardContents: a detached snapshot of clipboard content: a clipping in a private context of
// its own over the store, never saved. It stays valid when the clipping it was taken from is
// deleted, so the history can go on treating the content as what is on the clipboard.
//
// Lifetime: the coordinator must outlive the snapshot. Threads: the thread that made it.
#pragma once

#include <memory>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "store/Date.h"

namespace Quillbox {

class StoreCoordinator;

class ClipboardContents {
  public:
    // A snapshot of `items` (all their types), recorded at `now`; null when there are no items or
    // no private context can be opened.
    static std::shared_ptr<ClipboardContents> createWithPasteboardItems(
        const std::vector<PasteboardItem>& items, StoreCoordinator& coordinator, Date now);
    // A snapshot of the content of `contents`, keeping its dates.
    static std::shared_ptr<ClipboardContents> createWithPasteboardContents(
        PasteboardContents& contents, StoreCoordinator& coordinator);

    const std::shared_ptr<PasteboardContents>& contents() const { return contents_; }

  private:
    ClipboardContents() = default;

    std::shared_ptr<ObjectContext> context_;
    std::shared_ptr<PasteboardContents> contents_;
};

}  // namespace Quillbox
