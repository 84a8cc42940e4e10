/*
 * Runs the program's launch and quit steps against the settings, alerts, core controller and peers
 * it was given. Launching sets up the panel, then the controller. Only if the controller succeeds
 * does it go on to the shortcuts, the tray icon or the inaccessibility alert, and the version
 * record. Quitting asks the store whether to go on, then finishes the controller, removes the icon
 * and ends the helper.
 */
#include "app/capture/AppDelegate.h"

#include "app/capture/ApplicationPeers.h"
#include "app/capture/CopyPasteController.h"
#include "app/capture/HelperApp.h"
#include "platform/AlertPresenter.h"
#include "platform/UserDefaults.h"

namespace Quillbox {
namespace {

// The virtual key codes of "v" and "c" on the US layout, until keyboard layouts can be asked which
// keys type them.
constexpr std::int64_t kKeyCodeV = 9;
constexpr std::int64_t kKeyCodeC = 8;
// Command and Shift in the hot-key modifier encoding.
constexpr std::int64_t kCommandShift = 768;

// Replaces only the first "%@" with the application name, e.g. "Quit %@" becomes "Quit Quillbox";
// text without it comes back unchanged.
std::string replaceName(std::string text) {
    const auto at = text.find("%@");
    return at == std::string::npos ? text : text.replace(at, 2, AppDelegate::kApplicationName);
}

}  // namespace

AppDelegate::AppDelegate(UserDefaults& defaults, AlertPresenter& alerts,
                         CopyPasteController& controller, ApplicationPeers& peers,
                         std::function<void()> terminate)
    : defaults_(defaults),
      alerts_(alerts),
      controller_(controller),
      peers_(peers),
      terminate_(std::move(terminate)) {}

void AppDelegate::registerFactoryDefaults(UserDefaults& defaults) {
    defaults.registerDefaults({
        {"launchAtLogin", false},
        {"StopAutomaticTransformationOnClipboard", false},
        {"AutoFocusOnSearchField", false},
        {"AutoClearSearchField", false},
        {"DisableAutoPaste", false},
        {"PanelShortcutKeyCode", kKeyCodeV},
        {"PanelShortcutModifiers", kCommandShift},
        {"StarredCopyShortcutKeyCode", kKeyCodeC},
        {"StarredCopyShortcutModifiers", kCommandShift},
        {"hideIconOnMenubar", false},
        {"OpenMainWindowShortcutTogglesDisplayOfWindow", false},
        {"KeepTextBlocksInParagraphStyles", false},
        {"RejectDuplicates", false},
        {"UpdateClippingDatesWhenDuplicateRejected", true},
        {"AutoDeleteUnstarredClippingsAtExit", false},
        {"BatchPastingDelay", 0.3},
        {"DisableLoadingTitlesFromWebLinks", true},
        // The panel owns this setting; registered here until the panel exists.
        {"StopRecordingNewClippings", false},
    });
}

bool AppDelegate::applicationDidFinishLaunching() {
    peers_.setupPanel();
    if (!controller_.setup()) {
        // Nothing after this runs, so when the controller fails, no shortcut, icon or version
        // record is set up.
        return false;
    }
    peers_.setupShortcuts();
    if (defaults_.boolForKey("hideIconOnMenubar")) {
        // Checked after setupShortcuts, so it reflects what was just registered. With the icon
        // hidden and no such shortcut, the user would have no way to reach the panel.
        if (!peers_.hasInstalledPanelShortcut()) {
            dialogAndActionOnInaccessibleApp();
        }
    } else {
        peers_.installStatusItem();
    }
    defaults_.setString(kVersionString, "MainAppVersionString");
    return true;
}

TerminateReply AppDelegate::applicationShouldTerminate() {
    auto* store = controller_.coreData();
    // When coreData gives no store, quitting proceeds at once.
    return store ? store->applicationShouldTerminate() : TerminateReply::Now;
}

void AppDelegate::applicationWillTerminate() {
    controller_.finish();
    peers_.uninstallStatusItem();
    // The helper is ended last, after the controller has finished and the icon is gone.
    HelperApp::terminate();
}

void AppDelegate::dialogAndActionOnInaccessibleApp() {
    const AlertPresenter::Alert alert{
        .style = AlertPresenter::Style::Warning,
        .message = replaceName("Access to %@ has been disabled!"),
        .informativeText =
            "Both its menubar icon and shortcut for opening its window have been "
            "disabled.\n\nTo make the app accessible, open its window now, and "
            "unhide its menubar icon or enable its shortcut in Preferences.\n",
        .buttonTitles = {"Open the window", replaceName("Quit %@")},
    };
    // Answer 0 is the first button, "Open the window". Any other answer quits through the
    // callback, and does nothing when no callback was given.
    if (alerts_.runModal(alert) == 0) {
        peers_.displayPanel();
    } else if (terminate_) {
        terminate_();
    }
}

}  // namespace Quillbox
