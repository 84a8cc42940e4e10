// Benchmarks of capturing copies into a long history: the main thread's work for one new text, a
// duplicate, a large image, the core controller's start-up, and the memory that many large
// captures leave behind. They run the real controller on the in-memory platform (virtual clock)
// over a scratch copy of the generated history (QUILLBOX_BENCH_CLIPPINGS sets its size).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/capture/AppDelegate.h"
#include "app/capture/CopyPasteController.h"
#include "app/model/PasteboardModel.h"
#include "app/model/PasteboardTypes.h"
#include "store/Key.h"
#include "support/HistoryGenerator.h"
#include "support/MemoryDesktop.h"
#include "support/StoreBench.h"

namespace {

using namespace Quillbox;
using namespace QuillboxBench;

constexpr double kTick = CopyPasteController::kPollInterval;

PasteboardItem itemWith(const char* type, ByteArray data) {
    PasteboardItem item;
    item.setData(type, std::move(data));
    return item;
}

// The history limits the benchmarks run at: the default, and half of a long history.
constexpr std::int64_t kDefaultLimit = CopyPasteController::kDefaultNumberUnstarredItemsToKeep;
std::int64_t largeLimit() {
    return std::int64_t(historyShape().clippings / 2);
}

// The program's capture side over a scratch copy of a generated history that already sits at
// `limit` unstarred clippings, so that the benchmarks time captures and not one huge first trim.
class CaptureBench : public MemoryDesktop {
  public:
    explicit CaptureBench(std::int64_t limit = kDefaultLimit)
        : limit_(limit), path_(scratchCopyOf(historyAtLimitPath(std::size_t(limit)))) {
        AppDelegate::registerFactoryDefaults(defaults);
        workspace.setRunningApplications({{"Text Editor", "org.example.Editor", {}, 101, true}});
    }
    ~CaptureBench() {
        controller.reset();
        removeStore(path_);
    }

    // Starts the controller at the history's limit.
    bool launch() {
        defaults.setInteger(limit_, "NumberUnstarredItemsToKeep");
        controller = std::make_unique<CopyPasteController>(environment(path_));
        if (!controller->setup()) {
            return false;
        }
        // Lets the history's rows load and the first tick see the application in front.
        runLoop.advance(kTick);
        return true;
    }

    // One outside copy, from the tick that sees it to the end of its re-reads.
    void capture(std::vector<PasteboardItem> items) {
        pasteboard.writeItems(std::move(items));
        runLoop.advance(kTick);
        runLoop.advance(PasteboardContentsReader::kRereadTimeInterval);
    }

    const std::string& path() const { return path_; }
    ObjectContext& context() { return *controller->coreData()->managedObjectContext(); }

    std::unique_ptr<CopyPasteController> controller;

  private:
    std::int64_t limit_;
    std::string path_;
};

// A new 1 KiB text: both reads, the duplicate rule, the save, and the limit with the history one
// over it (each copy deletes the oldest unstarred clipping); at the default limit, and at a limit
// of half the history.
void BM_CaptureText(benchmark::State& state) {
    const bool large = state.range(0) == 1;
    CaptureBench bench(large ? largeLimit() : kDefaultLimit);
    if (!bench.launch()) {
        state.SkipWithError("the store did not open");
        return;
    }
    const auto unstarred = bench.controller->countInList(nullptr).value_or(1);
    bench.defaults.setInteger(static_cast<std::int64_t>(unstarred), "NumberUnstarredItemsToKeep");
    std::size_t copy = 0;
    const std::string base = randomText(7, 1024);
    for (auto _ : state) {
        state.PauseTiming();
        auto text = std::to_string(++copy) + base;
        text.resize(1024);
        auto item = itemWith(PasteboardType::kString, byteArrayFromString(text));
        state.ResumeTiming();
        bench.capture({item});
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(historyLabel() + ", limit " + std::to_string(unstarred));
}
BENCHMARK(BM_CaptureText)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// A copy of the newest clipping's text (a duplicate of the clipping on the clipboard), and with
// "RejectDuplicates" on a copy of a clipping from a week before the newest.
void BM_CaptureDuplicate(benchmark::State& state) {
    const bool lastWeek = state.range(0) == 1;
    // Enough to keep last week's clippings.
    CaptureBench bench(largeLimit());
    if (!bench.launch()) {
        state.SkipWithError("the store did not open");
        return;
    }
    bench.defaults.setBool(lastWeek, "RejectDuplicates");
    // One week of clippings a minute apart, or the oldest kept when the history is shorter.
    const std::size_t kept = bench.controller->countInList(nullptr).value_or(1);
    const std::size_t offset = lastWeek ? std::min<std::size_t>(7 * 24 * 60, kept - 1) : 0;
    auto found =
        bench.context().fetch<PasteboardContents>({.entityName = EntityName::kContents,
                                                   .predicate = Key("list") == nullptr,
                                                   .sortDescriptors = {byCreationDate(false)},
                                                   .limit = 1,
                                                   .offset = offset});
    if (found.empty()) {
        state.SkipWithError("the history is too short");
        return;
    }
    auto items = found.front()->itemsWrapper()->pasteboardItems();
    found.front()->itemsWrapper()->turnItemsIntoFaults();
    if (!lastWeek) {
        bench.capture(items);  // the clipboard holds it, as after the copy that made it
    }
    const auto before = bench.context().count({.entityName = EntityName::kContents});
    for (auto _ : state) {
        bench.capture(items);
    }
    if (bench.context().count({.entityName = EntityName::kContents}) != before) {
        state.SkipWithError("a duplicate was stored");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(historyLabel() + (lastWeek ? ", last week's, RejectDuplicates" : ", newest"));
}
BENCHMARK(BM_CaptureDuplicate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A new 8 MiB image.
void BM_CaptureImage8MiB(benchmark::State& state) {
    CaptureBench bench;
    if (!bench.launch()) {
        state.SkipWithError("the store did not open");
        return;
    }
    ByteArray image = byteArrayFromString(randomText(11, 8 << 20));
    std::uint32_t copy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++copy;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&copy), sizeof copy, image.begin());
        auto item = itemWith("public.png", image);
        state.ResumeTiming();
        bench.capture({item});
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(image.size()));
    state.SetLabel(historyLabel());
}
BENCHMARK(BM_CaptureImage8MiB)->Unit(benchmark::kMillisecond);

// The core controller's setup to a recording history: the store opened and upgraded, the first
// screen of the history fetched, the clipboard polled. The rest of the history's rows load in
// slices on later turns of the run loop, which this does not time.
void BM_Setup(benchmark::State& state) {
    CaptureBench bench;
    for (auto _ : state) {
        bench.controller = std::make_unique<CopyPasteController>(CopyPasteController::Environment{
            bench.runLoop, bench.defaults, bench.workspace, bench.notifications, bench.alerts,
            bench.sounds, bench.pasteboard, bench.path(), [](int) {}});
        if (!bench.controller->setup()) {
            state.SkipWithError("the store did not open");
            break;
        }
        state.PauseTiming();
        bench.runLoop.advance(CopyPasteController::kPollInterval);
        bench.controller->finish();
        bench.controller.reset();
        state.ResumeTiming();
    }
    state.SetLabel(historyLabel());
}
BENCHMARK(BM_Setup)->Unit(benchmark::kMillisecond);

// Resident memory after 1,000 captures of distinct 1 MiB images: item data must not stay in memory
// for clippings that are not on screen.
void BM_CaptureMemory1MiBImages(benchmark::State& state) {
    CaptureBench bench;
    if (!bench.launch()) {
        state.SkipWithError("the store did not open");
        return;
    }
    ByteArray image = byteArrayFromString(randomText(13, 1 << 20));
    double growth = 0;
    for (auto _ : state) {
        // A few captures first, so that caches and pools have reached their working size.
        for (std::uint32_t copy = 0; copy < 1010; ++copy) {
            if (copy == 10) {
                growth = -residentMegabytes();
            }
            std::copy_n(reinterpret_cast<const std::uint8_t*>(&copy), sizeof copy, image.begin());
            bench.capture({itemWith("public.png", image)});
        }
        growth += residentMegabytes();
    }
    state.counters["resident_growth_MiB"] = growth;
    state.SetLabel(historyLabel());
}
BENCHMARK(BM_CaptureMemory1MiBImages)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
