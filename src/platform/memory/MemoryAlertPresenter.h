// MemoryAlertPresenter: an alert presenter for tests and headless runs. It records every alert and
// every error it is shown, and answers with choices the test scripted beforehand, in order. With
// no scripted choice left it answers the default button (index 0) and does not handle errors, as a
// user who just presses Return would.
//
// A scripted choice may tick the alert's "do not ask again" checkbox, which stores YES under the
// alert's suppression key in the user defaults given at construction.
//
// A scripted button title that the alert does not have is a mistake of the test and is asserted.
//
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/AlertPresenter.h"

namespace Quillbox {

class UserDefaults;

class MemoryAlertPresenter final : public AlertPresenter {
  public:
    // `defaults`, when given, must outlive the presenter.
    explicit MemoryAlertPresenter(UserDefaults* defaults = nullptr) : defaults_(defaults) {}

    std::size_t runModal(const Alert& alert) override;
    bool presentError(const Tern::Error& error) override;

    // The next alert is answered with the button of this title (asserted to exist in it).
    void chooseButton(std::string title, bool tickSuppression = false) {
        buttonChoices_.push_back({std::move(title), tickSuppression});
    }
    // The next presentError() answers `handled`.
    void answerPresentError(bool handled) { errorAnswers_.push_back(handled); }

    // Every alert run so far, buttons completed as shown (an alert without any gets "OK").
    const std::vector<Alert>& alerts() const { return alerts_; }
    // The messages of every error presented so far.
    const std::vector<std::string>& presentedErrors() const { return presentedErrors_; }

  private:
    struct Choice {
        std::string title;
        bool tickSuppression;
    };

    UserDefaults* defaults_;
    std::deque<Choice> buttonChoices_;
    std::deque<bool> errorAnswers_;
    std::vector<Alert> alerts_;
    std::vector<std::string> presentedErrors_;
};

}  // namespace Quillbox
