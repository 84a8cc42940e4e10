// AlertPresenter: how the application asks the user something in a modal alert, or shows an error.
// The application and its store stack never draw dialogs themselves; they hand the text to this
// interface. Implementations: memory/MemoryAlertPresenter (scripted answers, for tests and headless
// runs) and the Qt message boxes.
//
// Contract: runModal() blocks until the user chose a button and answers its index in
// `buttonTitles` (the first button is the default one). An alert without buttons gets a single
// "OK" button, so the answer is always a valid index. presentError() shows the error and answers
// whether the presenter dealt with it (recovered or told the user enough that the caller should
// stop), which callers use to decide whether to ask further.
//
// An alert with a suppression key shows a "do not ask again" checkbox; when the user ticks it, the
// presenter stores YES under that key in its user defaults, and callers that see YES there skip
// the alert. The icon name names one of the program's images (none: the application's icon).
//
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Tern {
class Error;
}

namespace Quillbox {

class AlertPresenter {
  public:
    enum class Style {
        Warning,
        Informational,
        // An alert about something that cannot go on (a store that does not open).
        Critical,
    };

    struct Alert {
        Style style = Style::Warning;
        std::string message{};
        std::string informativeText{};
        std::vector<std::string> buttonTitles{};
        std::string iconName{};
        std::string suppressionKey{};
    };

    virtual ~AlertPresenter() = default;

    virtual std::size_t runModal(const Alert& alert) = 0;
    virtual bool presentError(const Tern::Error& error) = 0;
};

}  // namespace Quillbox
