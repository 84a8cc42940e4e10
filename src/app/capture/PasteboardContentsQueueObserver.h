// PasteboardContentsQueueObserver: what a history controller tells its observers about each
// capture. Every call has an empty default, so an observer implements only those it needs.
// Observers are held weakly (they remove themselves before they go); calls come on the main thread
// in no defined order among observers.
#pragma once

#include <memory>

namespace Quillbox {

class PasteboardContents;
class PasteboardContentsApp;

class PasteboardContentsQueueObserver {
  public:
    using ContentsPtr = std::shared_ptr<PasteboardContents>;

    virtual ~PasteboardContentsQueueObserver() = default;

    // Before a new clipping is stored, when a source application was picked for it.
    virtual void actionBeforeAddingApplication(const std::shared_ptr<PasteboardContentsApp>&) {}
    // Before a new clipping is stored; then after it was saved.
    virtual void actionBeforeAddingContentsFromPasteboard(const ContentsPtr&) {}
    virtual void actionAfterAddingContentsFromPasteboard(const ContentsPtr&) {}
    // A stored clipping received newer content from a re-read.
    virtual void actionOnUpdatingContents(const ContentsPtr&) {}
    // The content duplicates this existing clipping.
    virtual void actionOnDuplicatedContents(const ContentsPtr&) {}
    // The content came from an excluded application or was secret: the discarded clipping, or
    // null when that was decided before reading.
    virtual void actionOnBlacklistedContents(const ContentsPtr&) {}
    // The rejection test rejected the content (the discarded clipping).
    virtual void actionOnExternallyRejectedContents(const ContentsPtr&) {}
};

}  // namespace Quillbox
