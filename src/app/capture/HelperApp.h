// HelperApp: the companion helper that a sandboxed build would need to type keystrokes and take
// screenshots. Quillbox on Linux is never sandboxed and types through the display server itself,
// so no helper exists: every check answers that none is installed, nothing is sandboxed, and no
// request is ever sent. The paste engine's helper prompts therefore never show.
#pragma once

#include <string>
#include <vector>

namespace Quillbox {

class HelperApp {
  public:
    // The helper's URL schemes, newest first.
    static const std::vector<std::string>& urlSchemes();
    static const std::string& URLScheme() { return urlSchemes().front(); }

    static bool isSandboxed() { return false; }
    static bool hasLatestVersion() { return false; }
    static bool hasOlderVersion() { return false; }
    static bool isVersion2_2_1OrAbove() { return false; }

    // Requests; each answers whether it was sent, which it never is.
    static bool postKeyCodes(const std::vector<int>& keyCodes, bool globally, bool literally);
    static bool screencapture(const std::vector<std::string>& arguments);
    // Tells an installed helper to quit at the program's termination.
    static bool terminate();
};

}  // namespace Quillbox
