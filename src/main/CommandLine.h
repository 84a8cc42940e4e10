// CommandLine: the command words of `quillbox` and their arguments, turned into the request that
// CommandProcessor runs (in the running instance or in this process). Each command has its usage
// text, shown by `quillbox COMMAND --help` and, on standard error, after a usage error.
#pragma once

#include <string>
#include <vector>

#include "app/command/ClippingJson.h"

namespace Quillbox {

struct ParsedCommand {
    enum class Outcome { Run, Help, UsageError };
    Outcome outcome = Outcome::Run;
    Json request = Json::object();
    // For Help and UsageError: the usage to print; for UsageError also what was wrong.
    std::string usage{};
    std::string problem{};
    // Whether the command's data comes from standard input (add without texts).
    bool readsStandardInput = false;
};

// The usage of the whole program.
std::string programUsage();
// `arguments` start with the command word.
ParsedCommand parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace Quillbox
