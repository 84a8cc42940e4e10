// Benchmarks of the history backup (bench/backup/): exporting the generated history to a file and
// importing that file into an empty store, at the size QUILLBOX_BENCH_CLIPPINGS asks for (100,000
// by default; see support/StoreBench.h).
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
