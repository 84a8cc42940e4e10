// DeleteManager: the confirmation before deleting several clippings at once. Deleting one, or
// deleting when the user ticked "do not ask again" (the given settings key), goes ahead at once.
// The table and the context menu use the keys "DontConfirmDeleteItemsWithDeleteKey" and
// "DontConfirmDeleteItemsWithDeleteMenuOption".
//
// Lifetime: the defaults and the alert presenter must outlive it. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Quillbox {

class AlertPresenter;
class UserDefaults;

class DeleteManager {
  public:
    DeleteManager(UserDefaults& defaults, AlertPresenter& alerts)
        : defaults_(defaults), alerts_(alerts) {}

    // Runs `deletion` unless the user declines; answers whether it ran.
    bool confirm(const std::string& disableKey, std::int64_t count,
                 const std::function<void()>& deletion);

  private:
    UserDefaults& defaults_;
    AlertPresenter& alerts_;
};

}  // namespace Quillbox
