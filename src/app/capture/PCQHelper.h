// PCQHelper: connects a history controller to its clipboard: a change of the clipboard starts a
// capture, and every poll tick afterwards remembers the application in front as the one that may
// have made the next copy. Because the change signal comes first, a capture still sees the
// application that was in front at the previous tick. A change of the application in front asks
// the clipboard's monitor for a tick, which it needs when its ticks run on demand.
//
// Ownership: the history controller owns its helper; destroying the helper disconnects its
// signals, so later ticks reach nothing. The workspace and the clipboard must outlive it.
#pragma once

#include <boost/signals2/connection.hpp>

namespace Tern {
class MacClipboard;
}

namespace Quillbox {

class PasteboardContentsQueue;
class Workspace;

class PCQHelper {
  public:
    PCQHelper(PasteboardContentsQueue& queue, Tern::MacClipboard& clipboard, Workspace& workspace);

    void clipboardDidChange();
    void clipboardWasPolled();

  private:
    PasteboardContentsQueue& queue_;
    Workspace& workspace_;
    boost::signals2::scoped_connection changeConnection_;
    boost::signals2::scoped_connection pollConnection_;
    boost::signals2::scoped_connection frontmostConnection_;
};

}  // namespace Quillbox
