// Reading and writing rich text: the styled document of support/StyledDocument.h, as RTF and as
// HTML made by our writers.
#include <benchmark/benchmark.h>

#include <string>

#include "support/StyledDocument.h"
#include "tern/richtext/HTMLReader.h"
#include "tern/richtext/HTMLWriter.h"
#include "tern/richtext/RTFReader.h"
#include "tern/richtext/RTFWriter.h"

namespace {

using Tern::AttributedString;

template <std::optional<AttributedString> (*read)(std::string_view),
          std::string (*write)(const AttributedString&)>
void readBenchmark(benchmark::State& state) {
    // Writes the document once, outside the timed loop, so only parsing is timed. The input is
    // this project's own writer output, so read figures depend on what that writer emits.
    const std::string file = write(QuillboxBench::styledDocument());
    for (auto _ : state) {
        // DoNotOptimize keeps the parsed result, so the read is not dropped as unused.
        benchmark::DoNotOptimize(read(file));
    }
    // The bytes per second count the serialized file, not the document's text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["file_bytes"] = static_cast<double>(file.size());
}

template <std::string (*write)(const AttributedString&)>
void writeBenchmark(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        // The document is built on its first use. If a write benchmark runs first, for example
        // under a filter, its first timed iteration also includes that build.
        const std::string file = write(QuillboxBench::styledDocument());
        // This keeps the last iteration's output length. With zero iterations it stays 0 and no
        // bytes are reported.
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["file_bytes"] = static_cast<double>(size);
}

void BM_ReadRTF(benchmark::State& state) {
    readBenchmark<&Tern::RTFReader::read, &Tern::RTFWriter::write>(state);
}
void BM_ReadHTML(benchmark::State& state) {
    readBenchmark<&Tern::HTMLReader::read, &Tern::HTMLWriter::write>(state);
}
void BM_WriteRTF(benchmark::State& state) {
    writeBenchmark<&Tern::RTFWriter::write>(state);
}
void BM_WriteHTML(benchmark::State& state) {
    writeBenchmark<&Tern::HTMLWriter::write>(state);
}

// By default the benchmarks run in registration order, so the read benchmarks build the document
// before the write benchmarks run.
BENCHMARK(BM_ReadRTF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHTML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRTF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteHTML)->Unit(benchmark::kMillisecond);

}  // namespace
