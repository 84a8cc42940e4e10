// Benchmarks of the store and of the content checks it runs on every copy: one section per area,
// each benchmark reporting the bytes or items it processed and running at the sizes in its name.
#include "tern/checksum/Crc64.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> randomBytes(std::size_t size) {
    std::mt19937_64 generator(42);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

// ---- Content checksum -------------------------------------------------------------------------

// The checksum of one pair's data, as computed for every copied item.
void BM_Crc64(benchmark::State& state) {
    const auto bytes = randomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tern::crc64(bytes));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc64)->Arg(1 << 20);

// The portable method, used where the processor has no carry-less multiplication.
void BM_Crc64Sliced(benchmark::State& state) {
    const auto bytes = randomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tern::crc64(Tern::Crc64Method::Sliced, bytes));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc64Sliced)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
