/*
 * Checks the number of unstarred clippings the user wants to keep and passes it to the controller.
 * When the new limit is below the current unstarred count, it first asks the user to confirm
 * deleting the oldest ones.
 */
#include "app/capture/AutoDeleteSheetController.h"

#include <string>

#include "app/capture/CopyPasteController.h"
#include "platform/AlertPresenter.h"

namespace Quillbox {
namespace {

const char* pluralS(std::int64_t count) {
    // Counts of 0 and 1 take no "s".
    return count > 1 ? "s" : "";
}

}  // namespace

std::optional<std::int64_t> AutoDeleteSheetController::numberFromField(std::string_view text) {
    // At most nine digits keeps the value below 10^9, so the accumulation cannot overflow. Signs,
    // spaces and other characters are rejected, e.g. "250" gives 250 if within the bounds, and
    // "-5" gives nothing.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        number = number * 10 + (digit - '0');
    }
    if (number < kMinimum || number > kMaximum) {
        return std::nullopt;
    }
    return number;
}

bool AutoDeleteSheetController::done(std::int64_t numberToKeep) {
    if (numberToKeep < kMinimum || numberToKeep > kMaximum) {
        return false;
    }
    const auto unstarred = controller_.countInList(nullptr);
    // When the count is unavailable, the limit is applied without asking.
    const auto total = unstarred ? static_cast<std::int64_t>(*unstarred) : 0;
    // E.g. with 1200 unstarred clippings and a limit of 1000, the alert asks about deleting 200;
    // cancelling leaves the old limit in place.
    if (unstarred && numberToKeep < total &&
        !askToConfirmDeleting(total - numberToKeep, total, numberToKeep)) {
        return false;
    }
    controller_.setNumberUnstarredItemsToKeep(numberToKeep);
    return true;
}

bool AutoDeleteSheetController::askToConfirmDeleting(std::int64_t toDelete, std::int64_t total,
                                                     std::int64_t limit) {
    const AlertPresenter::Alert alert{
        .style = AlertPresenter::Style::Warning,
        .message = "Are you sure to delete the oldest " + std::to_string(toDelete) +
                   " unstarred clipping" + pluralS(toDelete) + " now?",
        .informativeText = "You have " + std::to_string(total) + " unstarred clipping" +
                           pluralS(total) + ", but you keep only " + std::to_string(limit) +
                           " of them. So the older " + std::to_string(toDelete) +
                           " will be deleted.",
        .buttonTitles = {"OK", "Cancel"},
        .iconName = "NSTrashEmpty",
        .suppressionKey = "ConfirmToDeleteUnstarredItemsDueToChangeOfMaxUnstarredCount",
    };
    return alerts_.runModal(alert) == 0;
}

}  // namespace Quillbox
