// runCommandLine: `quillbox COMMAND ...`: parses the command, sends it to the running instance,
// or runs it here when none runs (except the commands that need the instance), and answers the
// exit status.
#pragma once

#include <string>
#include <vector>

namespace Quillbox {

int runCommandLine(const std::vector<std::string>& arguments);

}  // namespace Quillbox
