// AppDelegate: the program's start-up and shutdown. Its factory defaults are registered before
// anything reads the settings; once launching has finished it sets up the panel, the core
// controller and the global shortcuts in that order, makes sure the user can reach the program
// (the inaccessible-application alert), installs the tray icon and records the version; at quit it
// lets the store decide whether quitting may go on, then finishes the core controller and removes
// the icon.
//
// Lifetime: the defaults, alerts, core controller and peers must outlive the delegate.
// Threads: main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/TerminateReply.h"

namespace Quillbox {

class AlertPresenter;
class ApplicationPeers;
class CopyPasteController;
class UserDefaults;

class AppDelegate {
  public:
    static constexpr char kVersionString[] = "2.4.0";
    static constexpr char kApplicationName[] = "Quillbox";

    AppDelegate(UserDefaults& defaults, AlertPresenter& alerts, CopyPasteController& controller,
                ApplicationPeers& peers, std::function<void()> terminate);

    // The 17 factory defaults (registration never hides what the user set).
    static void registerFactoryDefaults(UserDefaults& defaults);

    // Answers false when the store did not open and the program ends.
    bool applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();

    // Shown when neither the tray icon nor the panel's shortcut can reach the program.
    void dialogAndActionOnInaccessibleApp();

  private:
    UserDefaults& defaults_;
    AlertPresenter& alerts_;
    CopyPasteController& controller_;
    ApplicationPeers& peers_;
    std::function<void()> terminate_;
};

}  // namespace Quillbox
