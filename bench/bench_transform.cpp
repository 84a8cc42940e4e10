// Benchmarks of transforming clipping content. Each reports the bytes it processed: for readers
// the size of the file read, for writers the size of the file written.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
