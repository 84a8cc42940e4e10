/*
 * Wires a history queue to three signals: clipboard changes, poll ticks, and changes of the
 * frontmost application. Each connection is scoped to the helper.
 */
#include "app/capture/PCQHelper.h"

#include "app/capture/MacClipboard.h"
#include "app/capture/PasteboardContentsQueue.h"
#include "platform/Workspace.h"

namespace Quillbox {

PCQHelper::PCQHelper(PasteboardContentsQueue& queue, Tern::MacClipboard& clipboard,
                     Workspace& workspace)
    : queue_(queue), workspace_(workspace) {
    changeConnection_ =
        clipboard.changeSignal.connect([this](Tern::Clipboard&) { clipboardDidChange(); });
    pollConnection_ =
        clipboard.pollSignal.connect([this](Tern::MacClipboard&, bool) { clipboardWasPolled(); });
    frontmostConnection_ = workspace.connectFrontmostApplicationChanged(
        [&clipboard](const std::optional<RunningApplication>&) { clipboard.monitor().tickSoon(); });
}

void PCQHelper::clipboardDidChange() {
    queue_.reactToChangedPasteboard();
}

void PCQHelper::clipboardWasPolled() {
    // When nothing is in front, an empty candidate list is still passed on.
    std::vector<RunningApplication> candidates;
    if (auto frontmost = workspace_.frontmostApplication()) {
        candidates.push_back(std::move(*frontmost));
    }
    queue_.setSourceAppCandidates(std::move(candidates));
}

}  // namespace Quillbox
