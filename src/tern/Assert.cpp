/*
 * Reports a failed TERN_ASSERT on standard error and flushes it before abort(), so the message is
 * not lost.
 */
#include "tern/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace Tern {

void assertionFailed(const char* function, const char* sourcePath, int line,
                     const char* condition) {
    std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", condition,
                 function, sourcePath, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace Tern
