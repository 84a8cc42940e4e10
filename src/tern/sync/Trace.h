// Trace: where the sync engines write their trace lines (merge decisions, sync banners). The
// application prints them to standard output; tests and the simulator collect or drop them.
// Called on the engine's thread with complete text, line breaks included.
#pragma once

#include <functional>
#include <string>

namespace Tern::Sync {

using Trace = std::function<void(const std::string& text)>;

// Writes the text to standard output.
void printTrace(const std::string& text);

}  // namespace Tern::Sync
