// Tern::MacClipboard: the clipboard of the common core on one of our pasteboards (the desktop's
// clipboard, or a MemoryPasteboard). A PasteboardMonitor polls it; on every tick that sees new
// content it emits changeSignal, and then on every tick pollSignal with whether the tick saw a
// change. read() makes clippings in a private in-memory store of its own.
//
// Every write of the program goes through writePasteboardItems() (write() included), as one
// pasteboard write, so that the monitor never reports the changes the program made itself.
//
// Lifetime: the pasteboard and the run loop must outlive the clipboard; clippings that read()
// returned must not outlive it. Destroying it stops the polls. Threads: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/capture/PasteboardMonitor.h"
#include "app/model/PasteboardContentsItem.h"
#include "tern/clipboard/Clipboard.h"

namespace Quillbox {
class CoreData;
class Pasteboard;
class RunLoop;
}  // namespace Quillbox

namespace Tern {

class MacClipboard final : public Clipboard {
  public:
    using PollSignal = boost::signals2::signal<void(MacClipboard&, bool changed)>;

    // Starts polling `pasteboard` every `pollInterval` seconds; its current content counts as
    // seen. `typesToAvoid` are never read by read().
    MacClipboard(Quillbox::Pasteboard& pasteboard, Quillbox::TimeInterval pollInterval,
                 Quillbox::RunLoop& runLoop,
                 Quillbox::PasteboardTypeSet typesToAvoid = Quillbox::defaultTypesToAvoidReading());
    ~MacClipboard() override;

    // Emitted on every poll tick, after changeSignal on a tick that saw a change.
    PollSignal pollSignal;

    void availableDataTypes(DataTypeSet& types) const override;
    std::unique_ptr<Clipping> read() override;
    // Accepts Tern::PlainText and Tern::RichText (written as Quillbox::pasteboardItemWithText
    // writes them: rich text as RTF, HTML and plain text) and
    // Tern::AppleClippingItem (its item with all its types). Any other class is a programming
    // error: logged as "Unsupported data type written to NSPasteboard: %s" and asserted.
    bool write(const DataList& data) override;

    // Replaces the pasteboard's content with `items` in one write that the monitor does not
    // report. Answers whether the pasteboard took them.
    bool writePasteboardItems(std::vector<Quillbox::PasteboardItem> items);

    Quillbox::Pasteboard& pasteboard() const { return pasteboard_; }
    Quillbox::PasteboardMonitor& monitor() { return monitor_; }

  private:
    Quillbox::Pasteboard& pasteboard_;
    Quillbox::PasteboardTypeSet typesToAvoid_;
    Quillbox::RunLoop& runLoop_;
    std::unique_ptr<Quillbox::CoreData> scratchStore_;
    // Last, so that it stops polling before anything else goes.
    Quillbox::PasteboardMonitor monitor_;
};

}  // namespace Tern
