// Start-up work on the main thread after the store opens: the data upgrades and the start of the
// orphan clean-up, at an ordinary launch (the store's first launch is done, so every one-time task
// is marked). Both must cost no more at a million clippings than at a thousand.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/model/PasteboardDBCleanup.h"
#include "app/model/StoreDataUpgrade.h"
#include "support/HistoryGenerator.h"
#include "support/StoreBench.h"

namespace {

using namespace Quillbox;
using namespace QuillboxBench;

// A copy of the generated history that has had its first launch, removed when the program ends.
struct LaunchedHistory {
    std::string path = scratchCopyOf(historyPath());
    double firstLaunchSeconds = 0;

    LaunchedHistory() {
        auto start = std::chrono::steady_clock::now();
        OpenHistory history(path);
        upgradeStoreDataInMOC(*history.context, 0);
        auto cleanup =
            PasteboardDBCleanup::mayCleanUpDBWithCoordinator(history.coordinator, [](auto&) {});
        cleanup->performAndWait([] {});
        firstLaunchSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ~LaunchedHistory() { removeStore(path); }
};

void BM_Launch(benchmark::State& state) {
    static const LaunchedHistory launched;
    for (auto _ : state) {
        state.PauseTiming();
        auto history = std::make_unique<OpenHistory>(launched.path);
        state.ResumeTiming();
        upgradeStoreDataInMOC(*history->context, 0);
        auto cleanup =
            PasteboardDBCleanup::mayCleanUpDBWithCoordinator(history->coordinator, [](auto&) {});
        state.PauseTiming();
        cleanup->performAndWait([] {});
        cleanup.reset();
        history.reset();
        state.ResumeTiming();
    }
    state.counters["first_launch_s"] = launched.firstLaunchSeconds;
    state.SetLabel(historyLabel());
}
BENCHMARK(BM_Launch)->Unit(benchmark::kMillisecond);

}  // namespace
