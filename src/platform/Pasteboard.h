// Pasteboard: a clipboard that holds a list of items (see PasteboardItem) and counts its changes.
// The change count grows by one with every change of owner or content, so that a poll can tell
// whether anything new arrived since it last looked. Implementations: memory/MemoryPasteboard (also
// the program's private pasteboards) and the X11 CLIPBOARD selection.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PasteboardItem.h"

namespace Quillbox {

class Pasteboard {
  public:
    virtual ~Pasteboard() = default;

    virtual const std::string& name() const = 0;

    virtual std::int64_t changeCount() const = 0;

    // A snapshot of the current items, in order. Their data is read from the pasteboard lazily,
    // when asked for; data read after the pasteboard has changed again may be missing or belong
    // to the newer content, so readers compare change counts around their reads.
    virtual std::vector<PasteboardItem> items() const = 0;

    // The types of all items, each once, in order of first appearance. Reads no data.
    virtual std::vector<std::string> types() const = 0;

    // Empties the pasteboard: one change.
    virtual void clearContents() = 0;

    // Replaces the content with `items`: one change, however many items. The pasteboard reads
    // provided data only when somebody asks for it. Answers whether the pasteboard took the items;
    // a failed write may still have changed the pasteboard (emptied it), so callers that care
    // which changes were theirs compare change counts around the write.
    virtual bool writeItems(std::vector<PasteboardItem> items) = 0;
};

}  // namespace Quillbox
