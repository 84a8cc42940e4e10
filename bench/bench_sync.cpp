// Benchmarks of the sync engines: one file per engine in bench/sync/, each benchmark reporting the
// items it processed and running at the sizes in its name. The logs live in a temporary folder
// that each benchmark removes when it ends.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
