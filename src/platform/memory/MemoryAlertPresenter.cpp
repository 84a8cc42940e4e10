/*
 * Answers modal alerts and error presentations from two separate scripted queues, one entry per
 * call, and records each alert and error message it is shown.
 */
#include "platform/memory/MemoryAlertPresenter.h"

#include <algorithm>

#include "platform/UserDefaults.h"
#include "tern/Assert.h"
#include "tern/Error.h"

namespace Quillbox {

std::size_t MemoryAlertPresenter::runModal(const Alert& alert) {
    // The alert is copied so that the added "OK" button is both recorded and matched, while the
    // caller's alert stays unchanged.
    Alert shown = alert;
    if (shown.buttonTitles.empty()) {
        shown.buttonTitles.push_back("OK");
    }
    alerts_.push_back(shown);
    // With no scripted choice, the answer is index 0 and no suppression is stored.
    if (buttonChoices_.empty()) {
        return 0;
    }
    Choice choice = std::move(buttonChoices_.front());
    buttonChoices_.pop_front();
    auto found = std::find(shown.buttonTitles.begin(), shown.buttonTitles.end(), choice.title);
    TERN_ASSERT(found != shown.buttonTitles.end() && "The scripted button is not in the alert",
                "Platform/MemoryAlertPresenter");
    if (choice.tickSuppression && defaults_ && !alert.suppressionKey.empty()) {
        defaults_->setBool(true, alert.suppressionKey);
    }
    // The index is the title's position in the completed buttons: choosing "Cancel" in {"Save",
    // "Cancel"} returns 1.
    return static_cast<std::size_t>(found - shown.buttonTitles.begin());
}

bool MemoryAlertPresenter::presentError(const Tern::Error& error) {
    presentedErrors_.push_back(error.message());
    if (errorAnswers_.empty()) {
        return false;
    }
    bool handled = errorAnswers_.front();
    errorAnswers_.pop_front();
    return handled;
}

}  // namespace Quillbox
