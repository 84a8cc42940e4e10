// CommandClient: sends one command to the running instance over its socket and copies the answer
// to standard output and error as it arrives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Quillbox {

// The command's exit status, or none when no instance answers on the socket in `runtimeFolder`
// (no socket, or nobody listening). An instance that ends before answering is a failure (2).
std::optional<int> sendToInstance(const std::filesystem::path& runtimeFolder,
                                  const std::string& requestJson, const std::string& data);

}  // namespace Quillbox
