// Export and import of a whole history. The export reads the cached generated history (never
// changing it) and writes a scratch file beside it; the import reads that file into a new, empty
// store. Both run once per benchmark, as a user runs them, and report their time, the clippings
// and bytes they processed, and the peak resident memory of the process during the run.
// QUILLBOX_BENCH_BACKUP_VERIFY=1 exports the imported store again and checks that it gives the
// same bytes (untimed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/backup/HistoryExport.h"
#include "app/backup/HistoryImport.h"
#include "app/model/PasteboardModel.h"
#include "store/StoreCoordinator.h"
#include "support/HistoryGenerator.h"
#include "support/StoreBench.h"

namespace {

using namespace Quillbox;
using namespace QuillboxBench;
namespace fs = std::filesystem;

// Beside the cached history, named so that a run that was killed has its files removed by the next.
std::string scratchFile(const std::string& name) {
    return (fs::path(historyPath()).parent_path() /
            ("scratch-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

const std::string& backupPath() {
    static const std::string path = scratchFile("history.jsonl");
    return path;
}

// The peak resident memory since the last reset, in MiB; a reset starts a new peak from now.
void resetPeakResidentMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

ExportSummary exportTo(const std::string& store, const std::string& file) {
    auto coordinator = StoreCoordinator::open(pasteboardModel(), store);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    return exportHistory(*coordinator, out);
}

void BM_ExportHistory(benchmark::State& state) {
    const std::string& history = historyPath();
    ExportSummary summary;
    for (auto _ : state) {
        resetPeakResidentMemory();
        auto start = std::chrono::steady_clock::now();
        summary = exportTo(history, backupPath());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const auto bytes = fs::file_size(backupPath());
    state.SetItemsProcessed(static_cast<std::int64_t>(summary.clippings));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["peak_MiB"] = peakResidentMegabytes();
    state.counters["file_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.SetLabel(historyLabel());
}
BENCHMARK(BM_ExportHistory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ImportHistory(benchmark::State& state) {
    if (!fs::exists(backupPath())) {
        exportTo(historyPath(), backupPath());
    }
    const std::string store = scratchFile("imported.storedata");
    ImportReport report;
    for (auto _ : state) {
        removeStore(store);
        resetPeakResidentMemory();
        auto start = std::chrono::steady_clock::now();
        {
            auto coordinator = StoreCoordinator::open(pasteboardModel(), store);
            std::ifstream in(backupPath(), std::ios::binary);
            report = importHistory(*coordinator, in);
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["peak_MiB"] = peakResidentMegabytes();
    state.SetItemsProcessed(static_cast<std::int64_t>(report.clippingsAdded));
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(backupPath())));
    state.SetLabel(historyLabel());
    if (report.clippingsAdded != historyShape().clippings) {
        state.SkipWithError("the import did not add every clipping of the history");
    }
    if (const char* verify = std::getenv("QUILLBOX_BENCH_BACKUP_VERIFY");
        verify && *verify == '1') {
        const std::string again = scratchFile("again.jsonl");
        exportTo(store, again);
        std::ifstream a(backupPath(), std::ios::binary), b(again, std::ios::binary);
        using Bytes = std::istreambuf_iterator<char>;
        if (!std::equal(Bytes(a), Bytes(), Bytes(b), Bytes())) {
            state.SkipWithError("exporting the imported history gave other bytes");
        }
        fs::remove(again);
    }
    removeStore(store);
    fs::remove(backupPath());
}
BENCHMARK(BM_ImportHistory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
