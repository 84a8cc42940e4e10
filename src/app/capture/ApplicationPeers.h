// ApplicationPeers: what the start-up and shutdown sequence asks of the parts of the program that
// other subsystems build: the panel, the menu-bar (tray) icon and the global shortcuts. This base
// is the program without them: no panel to set up or show, no icon, and no shortcut installed.
#pragma once

namespace Quillbox {

class ApplicationPeers {
  public:
    virtual ~ApplicationPeers() = default;

    virtual void setupPanel() {}
    virtual void displayPanel() {}
    // Registers the global shortcuts.
    virtual void setupShortcuts() {}
    // Whether the shortcut that opens the panel is installed.
    virtual bool hasInstalledPanelShortcut() const { return false; }
    virtual void installStatusItem() {}
    virtual void uninstallStatusItem() {}
};

}  // namespace Quillbox
