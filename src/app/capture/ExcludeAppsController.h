// ExcludeAppsController: the logic of the sheet that excludes applications from recording. Add
// takes applications the user picked by their desktop entry files; Remove lifts exclusions (an
// application without clippings then goes); Done deletes the clippings of the applications
// excluded while the sheet was open.
//
// Lifetime: the core controller (and its store) must outlive it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/model/PasteboardContentsApp.h"
#include "store/ArrayController.h"

namespace Quillbox {

class CopyPasteController;

class ExcludeAppsController {
  public:
    using AppList = std::vector<std::shared_ptr<PasteboardContentsApp>>;

    explicit ExcludeAppsController(CopyPasteController& controller);

    // The excluded applications, by name.
    ArrayController& excludedApps() { return *excludedApps_; }

    // Excludes the applications of these desktop entry files; entries that cannot be read are
    // skipped. Answers the applications excluded, which become the sheet's selection.
    AppList add(const std::vector<std::string>& desktopFilePaths);
    void remove(const AppList& applications);
    void done();

  private:
    void save();

    CopyPasteController& controller_;
    std::unique_ptr<ArrayController> excludedApps_;
    AppList newlyExcluded_;
};

}  // namespace Quillbox
