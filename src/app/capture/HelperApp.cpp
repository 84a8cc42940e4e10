#include "app/capture/HelperApp.h"

namespace Quillbox {

const std::vector<std::string>& HelperApp::urlSchemes() {
    static const std::vector<std::string> schemes{
        "QuillboxHelper2.2.1OrAbove://",
        "QuillboxHelper2.2.0OrAbove://",
        "QuillboxHelper2.1.0OrAbove://",
        "QuillboxHelper://",
    };
    return schemes;
}

bool HelperApp::postKeyCodes(const std::vector<int>&, bool, bool) {
    return false;
}

bool HelperApp::screencapture(const std::vector<std::string>&) {
    return false;
}

bool HelperApp::terminate() {
    // Only an installed helper is told to quit, and none ever is.
    return hasLatestVersion() || hasOlderVersion();
}

}  // namespace Quillbox
