/*
 * Writes trace text to standard output unchanged, adding no line break.
 */
#include "tern/sync/Trace.h"

#include <cstdio>

namespace Tern::Sync {

void printTrace(const std::string& text) {
    std::fputs(text.c_str(), stdout);
}

}  // namespace Tern::Sync
