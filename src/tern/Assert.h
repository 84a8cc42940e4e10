// TERN_ASSERT guards internal invariants of the common core. It is never reachable from well-formed
// stored data or from input of another machine: such input is checked and reported as Tern::Error.
// A failure prints the function, the source path given (such as "Sync/UpdateLog/UpdateQuery"), the
// line and the condition text, then aborts. It stays active in release builds.
#pragma once

namespace Tern {

[[noreturn]] void assertionFailed(const char* function, const char* sourcePath, int line,
                                  const char* condition);

}  // namespace Tern

#define TERN_ASSERT(condition, sourcePath)                                       \
    do {                                                                         \
        if (!(condition)) {                                                      \
            ::Tern::assertionFailed(__func__, sourcePath, __LINE__, #condition); \
        }                                                                        \
    } while (false)
