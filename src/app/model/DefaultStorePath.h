// defaultStorePath: where the application keeps its store: "Quillbox/Quillbox.storedata" in the
// user's data folder, $XDG_DATA_HOME, or ~/.local/share when that variable is unset, empty or not
// an absolute path (relative values are invalid under the XDG rules and must be ignored).
//
// The environment is read through an EnvironmentLookup so that tests need not depend on the real
// home folder; environmentVariable() is the process's own environment. When HOME is not set either,
// the home folder of the user's password entry is used.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Quillbox {

// The value of an environment variable, or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

std::optional<std::string> environmentVariable(const std::string& name);

std::string defaultStorePath(const EnvironmentLookup& lookup = environmentVariable);

}  // namespace Quillbox
