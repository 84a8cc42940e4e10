// QtAlertPresenter: alerts as Qt message boxes. The first button is the default one; an alert with
// a suppression key shows a "Do not ask again" checkbox whose tick stores YES under that key.
// presentError() shows the error's message and leaves recovery to the caller (answers false).
//
// Lifetime: the user defaults must outlive the presenter. Threads: main thread, with a
// QApplication.
#pragma once

#include "platform/AlertPresenter.h"

namespace Quillbox {

class UserDefaults;

class QtAlertPresenter final : public AlertPresenter {
  public:
    explicit QtAlertPresenter(UserDefaults& defaults) : defaults_(defaults) {}

    std::size_t runModal(const Alert& alert) override;
    bool presentError(const Tern::Error& error) override;

  private:
    UserDefaults& defaults_;
};

}  // namespace Quillbox
