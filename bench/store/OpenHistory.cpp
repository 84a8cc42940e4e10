// Start-up of the history list: open the store and have the first 50 clippings of the All list
// arranged, newest first, by a windowed array controller; then let it read the rest of the row IDs
// in its slices, as the run loop would between events. The time per iteration is that of the
// first screen; the counters give the time until every ID is in, the longest single slice (what
// the run loop is held for at most) and the memory added once every ID is loaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "store/ArrayController.h"
#include "support/StoreBench.h"

namespace {

using namespace Quillbox;
using namespace QuillboxBench;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_OpenHistory(benchmark::State& state) {
    constexpr std::size_t kFirstScreen = 50;
    const std::string& path = historyPath();
    double loadAll = 0;
    double longestSlice = 0;
    double lastSlice = 0;
    std::vector<double> slices;
    double growth = 0;
    std::size_t arranged = 0;
    for (auto _ : state) {
        double before = residentMegabytes();
        auto start = Clock::now();
        auto history = std::make_unique<OpenHistory>(path);
        std::deque<std::function<void()>> runLoop;
        ArrayController controller(history->context, EntityName::kContents);
        controller.setLoadScheduler(
            [&](std::function<void()> block) { runLoop.push_back(std::move(block)); });
        controller.setSortDescriptors({byCreationDate(false)});
        controller.fetch();
        for (const auto& object : controller.objects(0, kFirstScreen)) {
            benchmark::DoNotOptimize(
                std::static_pointer_cast<PasteboardContents>(object)->creationDate());
        }
        state.SetIterationTime(millisecondsSince(start) / 1000.0);

        while (!runLoop.empty()) {
            auto sliceStart = Clock::now();
            auto block = std::move(runLoop.front());
            runLoop.pop_front();
            block();
            lastSlice = millisecondsSince(sliceStart);
            longestSlice = std::max(longestSlice, lastSlice);
            slices.push_back(lastSlice);
        }
        loadAll = std::max(loadAll, millisecondsSince(start));
        growth = std::max(growth, residentMegabytes() - before);
        arranged = controller.count();
    }
    state.counters["arranged"] = double(arranged);
    state.counters["all_ids_ms_max"] = loadAll;
    state.counters["longest_slice_ms"] = longestSlice;
    // The last slice also puts the rows in place of the first ones.
    state.counters["last_slice_ms"] = lastSlice;
    // On a busy machine the longest slice may be one that lost the processor; the median is not.
    std::nth_element(slices.begin(), slices.begin() + long(slices.size() / 2), slices.end());
    state.counters["median_slice_ms"] = slices.empty() ? 0 : slices[slices.size() / 2];
    state.counters["slices"] = double(slices.size());
    state.counters["rss_growth_all_ids_MB"] = growth;
    state.SetLabel(historyLabel() + ", first " + std::to_string(kFirstScreen) + " newest first");
}
BENCHMARK(BM_OpenHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
