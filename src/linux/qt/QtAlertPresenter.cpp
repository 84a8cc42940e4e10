/*
 * Shows an alert as a modal Qt message box and answers the index of the button chosen. When the
 * alert has a suppression key, a "do not ask again" choice is stored under that key.
 */
#include "linux/qt/QtAlertPresenter.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "platform/UserDefaults.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

QMessageBox::Icon iconOf(AlertPresenter::Style style) {
    switch (style) {
        case AlertPresenter::Style::Informational:
            return QMessageBox::Information;
        case AlertPresenter::Style::Critical:
            return QMessageBox::Critical;
        case AlertPresenter::Style::Warning:
            break;
    }
    return QMessageBox::Warning;
}

}  // namespace

std::size_t QtAlertPresenter::runModal(const Alert& alert) {
    QMessageBox box;
    box.setIcon(iconOf(alert.style));
    box.setWindowTitle(QStringLiteral("Quillbox"));
    box.setText(QString::fromStdString(alert.message));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    std::vector<std::string> titles = alert.buttonTitles;
    // An alert with no titles gets a single OK button, so front() below has an element.
    if (titles.empty()) {
        titles.emplace_back("OK");
    }
    std::vector<QPushButton*> buttons;
    for (const std::string& title : titles) {
        // Every button takes AcceptRole, so any of them closes the box; the clicked one is told
        // apart by pointer.
        buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    }
    box.setDefaultButton(buttons.front());
    if (!alert.suppressionKey.empty()) {
        // The box owns the checkbox, which appears only when there is a key to store.
        box.setCheckBox(new QCheckBox(QStringLiteral("Do not ask again"), &box));
    }
    box.exec();
    if (box.checkBox() && box.checkBox()->isChecked()) {
        defaults_.setBool(true, alert.suppressionKey);
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return i;
        }
    }
    // Closed without a button: as the default one, which Return would have chosen.
    return 0;
}

bool QtAlertPresenter::presentError(const Tern::Error& error) {
    // Shows only the error's message as a critical alert; the answer is always false.
    runModal({.style = Style::Critical, .message = error.message()});
    return false;
}

}  // namespace Quillbox
