// RunningApplication: what the workspace tells of one running application, as a value taken at the
// moment of asking.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ByteArray.h"

namespace Quillbox {

struct RunningApplication {
    // The name the user sees, in the user's language.
    std::string localizedName;
    // A stable identifier of the application: its desktop-file ID ("org.gnome.TextEditor") where
    // one can be found, else its window class. May be empty.
    std::string bundleIdentifier;
    // The application's icon as PNG data; empty when it has none.
    ByteArray icon;
    // The process; identifies the running application among the others.
    std::int64_t processIdentifier = 0;
    // Whether it was the frontmost application when the value was taken.
    bool frontmost = false;

    bool operator==(const RunningApplication&) const = default;
};

}  // namespace Quillbox
