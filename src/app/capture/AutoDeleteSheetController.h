// AutoDeleteSheetController: the logic of the sheet that changes the history limit. Its number
// field accepts whole numbers from 1 to 999999999 (numberFromField); Done applies a limit at once
// when it deletes nothing, and asks first when it would delete unstarred clippings. The
// confirmation carries "ConfirmToDeleteUnstarredItemsDueToChangeOfMaxUnstarredCount" as its
// checkbox's key and is shown whatever its value.
//
// Lifetime: the core controller and the alert presenter must outlive it. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Quillbox {

class AlertPresenter;
class CopyPasteController;

class AutoDeleteSheetController {
  public:
    static constexpr std::int64_t kMinimum = 1;
    static constexpr std::int64_t kMaximum = 999'999'999;

    AutoDeleteSheetController(CopyPasteController& controller, AlertPresenter& alerts)
        : controller_(controller), alerts_(alerts) {}

    // The field's text as a limit: digits only (at most nine), within the bounds.
    static std::optional<std::int64_t> numberFromField(std::string_view text);

    // Done with the limit `numberToKeep`: answers whether the sheet ends confirmed, in which case
    // the new limit has been applied (setNumberUnstarredItemsToKeep).
    bool done(std::int64_t numberToKeep);

    // The confirmation of deleting `toDelete` of `total` unstarred clippings for the new limit.
    bool askToConfirmDeleting(std::int64_t toDelete, std::int64_t total, std::int64_t limit);

  private:
    CopyPasteController& controller_;
    AlertPresenter& alerts_;
};

}  // namespace Quillbox
