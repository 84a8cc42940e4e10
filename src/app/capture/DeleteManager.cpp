/*
 * Asks for confirmation with a modal warning alert before a deletion of several items, then runs
 * the given deletion. The alert uses the checked settings key as its suppression key.
 */
#include "app/capture/DeleteManager.h"

#include "platform/AlertPresenter.h"
#include "platform/UserDefaults.h"

namespace Quillbox {

bool DeleteManager::confirm(const std::string& disableKey, std::int64_t count,
                            const std::function<void()>& deletion) {
    if (count > 1 && !defaults_.boolForKey(disableKey)) {
        const auto number = std::to_string(count);
        const AlertPresenter::Alert alert{
            .style = AlertPresenter::Style::Warning,
            .message = "Are you sure you want to delete the " + number + " items?",
            .informativeText = "Deleted items cannot be restored.",
            .buttonTitles = {"Delete " + number + " Items", "Cancel"},
            .iconName = "NSTrashEmpty",
            .suppressionKey = disableKey,
        };
        // Button 0 is "Delete N Items". Any other answer, such as Cancel at index 1, leaves the
        // deletion unrun and answers false.
        if (alerts_.runModal(alert) != 0) {
            return false;
        }
    }
    deletion();
    return true;
}

}  // namespace Quillbox
