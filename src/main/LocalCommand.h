// LocalCommand: runs a command in this process when no instance runs, on the store at its usual
// place. The instance lock is held meanwhile, so that no instance starts behind the command's back
// (one that tries says Quillbox already runs). Commands that change the history set up the whole
// core controller (on an in-memory clipboard) so that they go through its operations; the others
// only open the store.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/command/ClippingJson.h"

namespace Quillbox {

// The exit status; none when the lock is held by an instance (which may be starting).
std::optional<int> runLocally(const std::filesystem::path& runtimeFolder, const Json& request,
                              const std::string& data);

}  // namespace Quillbox
